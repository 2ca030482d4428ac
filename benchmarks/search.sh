#!/usr/bin/env bash
# Times `qvk_kupgrader upgrade` as a whole process on a kprofile of one 15 MB
# config file with a match on every line, whose spec replaces every match of
# one pattern: the literal `release`, and patterns whose first letter may be
# in either case, `[Rr]elease` and `(?i)release`, the last also on lines that
# hold the word in capitals. Each is printed with the median of its runs and
# its ratio to the literal's median (target 2 or less: the searches for
# every match take time linear in the text for all of them). TOOL names
# another build of the program to time instead of this tree's.
# Usage: [TOOL=path] benchmarks/search.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

if [ -z "${TOOL:-}" ]; then
  bash scripts/setup.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build/release qvk_kupgrader >/dev/null
fi
tool=${TOOL:-$PWD/build/release/server/binaries/qv-server/qvk_kupgrader}

if [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT

# 15 MB of lines that each hold the word once, written as given.
lines_with() {
  awk -v word="$1" 'BEGIN {
    for (i = 0; size < 15000000; i++) { line = "key" i ": " word " number " i; print line; size += length(line) + 1 }
  }'
}
lines_with release >"$work/lower.yaml"
lines_with RELEASE >"$work/upper.yaml"

# Microseconds, read without starting a process.
now() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The median time, in microseconds, of replacing every match of `pattern`
# in the file `lines`.
time_pattern() {
  local pattern=$1 lines=$2 times=() start run
  mkdir -p "$work/kupgrade/upgrades"
  {
    printf 'schema: 1\nconfigs:\n  app.yaml:\n    app.yaml:\n      action: modify\n      changes:\n'
    printf "      - {op: modify-text-if, pattern: '%s', replacement: release}\n" "$pattern"
  } >"$work/kupgrade/upgrades/1.1.yaml"
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/profile" && mkdir -p "$work/profile/configs"
    cp "$work/$lines.yaml" "$work/profile/configs/app.yaml"
    start=$(now)
    "$tool" upgrade --kupgrade "$work/kupgrade" --kprofile "$work/profile" --version 1.1 >/dev/null
    times+=($(($(now) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

echo "upgrade of one $(($(stat -c %s "$work/lower.yaml") / 1000000)) MB file, a match on every line," \
  "$runs runs each: $tool"
literal=$(time_pattern release lower)
printf '%-34s %8.1f ms\n' "release" "$(awk -v t="$literal" 'BEGIN { print t / 1e3 }')"
for case in "[Rr]elease lower" "(?i)release lower" "(?i)release upper"; do
  read -r pattern lines <<<"$case"
  us=$(time_pattern "$pattern" "$lines")
  awk -v p="$pattern on $lines-case lines" -v t="$us" -v l="$literal" \
    'BEGIN { printf "%-34s %8.1f ms  ratio %.2f (target 2 or less)\n", p, t / 1e3, t / l }'
done
