#!/usr/bin/env bash
# Times `qvk_kupgrader upgrade` of one kprofile file whose mapping holds
# `count` integer keys, chosen to share one bucket of a table hashed with a
# fixed, known hash (benchmarks/chosen_keys.cc), beside the same number of
# consecutive keys. One operation edits another entry of the file, so the
# time is that of reading, checking and writing the keys. With a keyed hash
# both sides cost about the same; the ratio printed is chosen over
# consecutive, of the medians of `runs` runs each.
# Usage: benchmarks/chosen_keys.sh [count] [runs] [tool]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-170000}
runs=${2:-5}

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release qvk_kupgrader chosen_keys >/dev/null
tool=$PWD/build/release/server/binaries/qv-server/qvk_kupgrader
if (($# > 2)); then tool=$(realpath "$3"); fi
generate=$PWD/build/release/benchmarks/chosen_keys

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/kupgrade/upgrades"
cat >"$work/kupgrade/upgrades/2.0.0.yaml" <<'YAML'
schema: 1
configs:
  keys.yaml:
    keys.yaml:
      action: modify
      changes:
      - {op: modify-leaf-value-if, leaf: port, from: 8080, to: 9090}
YAML
"$generate" "$count" chosen >"$work/chosen.yaml"
"$generate" "$count" consecutive >"$work/consecutive.yaml"

now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The median, in microseconds, of the upgrades of one generated file.
timed() {
  local times=() start run
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/profile" && mkdir -p "$work/profile/configs"
    cp "$work/$1.yaml" "$work/profile/configs/keys.yaml"
    start=$(now)
    "$tool" upgrade --kupgrade "$work/kupgrade" --kprofile "$work/profile" --version 2.0.0 >/dev/null
    times+=($(($(now) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

chosen_us=$(timed chosen)
consecutive_us=$(timed consecutive)
awk -v n="$count" -v r="$runs" -v c="$chosen_us" -v s="$consecutive_us" -v a="$(stat -c %s "$work/chosen.yaml")" \
  -v b="$(stat -c %s "$work/consecutive.yaml")" 'BEGIN {
  printf "upgrade of %d keys, median of %d runs: chosen %.1f ms (%d bytes), consecutive %.1f ms (%d bytes)\n",
    n, r, c / 1e3, a, s / 1e3, b
  printf "ratio: %.2f (target 2 or less)\n", c / s
}'
