#!/usr/bin/env bash
# Times `qvk_kupgrader upgrade` on specs whose size lies in one group: a
# group of `count` variants beside `count` groups of one variant each (every
# entry a retain, so the time is that of loading the spec and planning), and
# one modify entry of `operations` operations that acts on each of the
# `operations` files of its group, whose peak memory is printed too. The
# ratio printed is the one group over the many groups, of the medians of
# `runs` runs each: about 1 when loading is linear in the spec.
# Usage: benchmarks/spec_shapes.sh [count] [runs] [operations] [tool]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-100000}
runs=${2:-3}
operations=${3:-1000}

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release qvk_kupgrader >/dev/null
tool=$PWD/build/release/server/binaries/qv-server/qvk_kupgrader
if (($# > 3)); then tool=$(realpath "$4"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An upgrade tree $work/$1 and an empty kprofile beside it.
tree() {
  mkdir -p "$work/$1/kupgrade/upgrades" "$work/$1/kprofile"/{assets,configs,pods}
}

tree one
awk -v n="$count" 'BEGIN {
  print "schema: 1\nconfigs:\n  app.yaml:"
  for (i = 0; i < n; i++) printf "    app_v%d.yaml: {action: retain}\n", i
}' >"$work/one/kupgrade/upgrades/2.0.0.yaml"
tree many
awk -v n="$count" 'BEGIN {
  print "schema: 1\nconfigs:"
  for (i = 0; i < n; i++) printf "  g%d.yaml:\n    g%d.yaml: {action: retain}\n", i, i
}' >"$work/many/kupgrade/upgrades/2.0.0.yaml"
tree shared
awk -v n="$operations" 'BEGIN {
  print "schema: 1\nconfigs:\n  app.yaml:\n    app.yaml:\n      action: modify\n      changes:"
  for (i = 0; i < n; i++) printf "      - {op: remove-leaf-if, leaf: k%d}\n", i
}' >"$work/shared/kupgrade/upgrades/2.0.0.yaml"
for ((i = 0; i < operations; i++)); do echo 'a: 1' >"$work/shared/kprofile/configs/app_v$i.yaml"; done

now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The median, in microseconds, of the upgrades of the tree $1.
timed() {
  local times=() start run
  for ((run = 0; run < runs; run++)); do
    start=$(now)
    "$tool" upgrade --kupgrade "$work/$1/kupgrade" --kprofile "$work/$1/kprofile" --version 2.0.0 >/dev/null
    times+=($(($(now) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

one_us=$(timed one)
many_us=$(timed many)
shared_us=$(timed shared)
peak_kb=$(/usr/bin/time -f %M "$tool" upgrade --kupgrade "$work/shared/kupgrade" --kprofile "$work/shared/kprofile" \
  --version 2.0.0 2>&1 >/dev/null | tail -1)
awk -v n="$count" -v r="$runs" -v o="$one_us" -v m="$many_us" -v a="$(stat -c %s "$work/one/kupgrade/upgrades/2.0.0.yaml")" \
  -v b="$(stat -c %s "$work/many/kupgrade/upgrades/2.0.0.yaml")" -v k="$operations" -v s="$shared_us" -v p="$peak_kb" 'BEGIN {
  printf "upgrade of %d entries, median of %d runs: one group %.1f ms (%d bytes), one group each %.1f ms (%d bytes)\n",
    n, r, o / 1e3, a, m / 1e3, b
  printf "ratio: %.2f (target about 1)\n", o / m
  printf "one entry of %d operations over the %d files of its group: %.1f ms, peak %.1f MB\n", k, k, s / 1e3, p / 1024
}'
