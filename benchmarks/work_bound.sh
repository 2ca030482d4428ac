#!/usr/bin/env bash
# Times, as whole processes, the runs that the work bound of a command stops
# and sound runs over the same bytes that it lets pass:
# - `upgrade` with K entries of absent variants that each act on the one
#   15 MB file of their group with 22 operations that backtrack, for K = 1,
#   4 and 16: a file brings room once however often it is read, so every K
#   stops at the same bound; beside it, one operation that edits the file;
# - `replay` of a repository whose spec in each of 10 hops repeats a
#   backtracking operation 40 times on a small file (just under the base of
#   the budget), for 4 providers: the hops share one budget; beside it, the
#   same repository with a literal replacement instead;
# - `upgrade` of 38 literal replacements of value by value, which change
#   nothing, over a 15.9 MB file with a match on every line: a sound run;
# - `upgrade` with a pattern that PCRE2's scans look through the rest of the
#   text again for at each match, `(?i)release(*COMMIT)`, over 15.7 MB of lines
#   `RELEASE <n>`, which would search for minutes; beside it, the same over
#   20,000 and 200,000 such lines, and 120 `(?i)release` over a 15 MiB file with four
#   matches: sound runs.
# The tool is the current build, or the one given (to compare builds).
# Usage: benchmarks/work_bound.sh [tool]
set -euo pipefail
cd "$(dirname "$0")/.."

if (($#)); then
  tool=$(realpath "$1")
else
  bash scripts/setup.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build/release qvk_kupgrader >/dev/null
  tool=$PWD/build/release/server/binaries/qv-server/qvk_kupgrader
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

now() { date +%s%N; }

# Runs the tool with the arguments and prints the time it took and how it
# ended: "passed", or the cause of its error.
timed() {
  local label=$1 start ms
  shift
  start=$(now)
  if "$tool" "$@" >"$work/out" 2>"$work/err"; then
    ms=$((($(now) - start) / 1000000))
    printf '%-58s %8d ms  passed\n' "$label" "$ms"
  else
    ms=$((($(now) - start) / 1000000))
    printf '%-58s %8d ms  %s\n' "$label" "$ms" "$(sed -e 's/.*qv_error: //' -e 's/ }) }"}$//' "$work/err")"
  fi
}

# A kprofile folder at $1 whose configs/app.yaml is the text on standard input.
kprofile_with() {
  mkdir -p "$1"/{assets,configs,pods}
  cat >"$1/configs/app.yaml"
}

# A 15 MB file: a comment of 21 a's, then a mapping of short scalars.
awk 'BEGIN {
  printf "#aaaaaaaaaaaaaaaaaaaaa\n"
  for (i = 0; size < 15000000; i++) { line = sprintf("key%d: value number %d\n", i, i); size += length(line); printf "%s", line }
}' >"$work/large.yaml"

# An upgrade tree at $1 whose spec for 1.1 has $2 entries of absent variants
# of app.yaml, each running the operations on standard input.
tree_with_entries() {
  local tree=$1 entries=$2 changes
  changes=$(cat)
  mkdir -p "$tree/upgrades"
  {
    echo "schema: 1"
    echo "configs:"
    echo "  app.yaml:"
    for ((k = 0; k < entries; k++)); do
      echo "    app_q$k.yaml:"
      echo "      action: modify"
      echo "      changes:"
      echo "$changes"
    done
  } >"$tree/upgrades/1.1.yaml"
}

backtracking="{op: modify-text-if, pattern: '#(?:a|a)*b', replacement: c}"
echo "upgrade: entries of absent variants over one 15 MB file"
for k in 1 4 16; do
  case=$work/entries-$k
  kprofile_with "$case/kprofile" <"$work/large.yaml"
  for ((i = 0; i < 22; i++)); do echo "      - $backtracking"; done | tree_with_entries "$case/kupgrade" "$k"
  timed "$k entries of 22 backtracking operations" upgrade --kupgrade "$case/kupgrade" \
    --kprofile "$case/kprofile" --version 1.1
  rm -rf "$case"
done
case=$work/sound-edit
kprofile_with "$case/kprofile" <"$work/large.yaml"
echo "      - {op: modify-leaf-value-if, leaf: key0, from: value number 0, to: first}" |
  tree_with_entries "$case/kupgrade" 1
timed "sound: 1 entry that edits the file" upgrade --kupgrade "$case/kupgrade" --kprofile "$case/kprofile" \
  --version 1.1
rm -rf "$case"

# A repository of `hops` + 1 releases of a small kprofile that serves four
# providers; the spec of every later release runs the operation `pattern`
# to c `times` times on configs/app.yaml, through aliases.
repository_with() {
  local repo=$1 hops=$2 pattern=$3 times=$4 kprofile kupgrade
  kprofile=$repo/variant/resources/kprofile
  kupgrade=$repo/variant/resources/kupgrade
  mkdir -p "$kprofile"/{assets,configs,pods} "$kupgrade/upgrades"
  git -C "$repo" init -q
  git -C "$repo" config user.name bench
  git -C "$repo" config user.email bench@localhost
  for ((i = 0; i < 8; i++)); do echo "aaaaaaaaaaaaaaaaaa"; done >"$kprofile/configs/app.yaml"
  echo "c" >>"$kprofile/configs/app.yaml"
  for provider in kminus eks aks gke; do echo "kind: Pod" >"$kprofile/pods/web_$provider.yaml"; done
  for ((r = 0; r <= hops; r++)); do
    if ((r > 0)); then
      {
        echo "schema: 1"
        echo "configs:"
        echo "  app.yaml:"
        echo "    app.yaml:"
        echo "      action: modify"
        echo "      changes:"
        echo "      - &o {op: modify-text-if, pattern: '$pattern', replacement: c}"
        for ((i = 1; i < times; i++)); do echo "      - *o"; done
      } >"$kupgrade/upgrades/1.$r.0.yaml"
    fi
    {
      echo "schema: 1"
      echo "versions:"
      for ((k = r; k >= 0; k--)); do echo "  - {version: 1.$k.0, upgrader: $( ((k > 0)) && echo true || echo false)}"; done
    } >"$kupgrade/upgrades.yaml"
    git -C "$repo" add -A
    git -C "$repo" commit -q -m "release 1.$r.0"
    git -C "$repo" tag "1.$r.0"
  done
}

echo "replay: 10 hops for 4 providers, each repeating an operation 40 times"
repository_with "$work/backtracking" 10 '(?:a|a)*c' 40
timed "40 backtracking operations a hop" replay --repository "$work/backtracking"
repository_with "$work/literal" 10 c 40
timed "sound: 40 literal replacements a hop" replay --repository "$work/literal"

echo "upgrade: literal replacements that change nothing"
case=$work/replacements
awk 'BEGIN { for (i = 0; size < 15900000; i++) { line = sprintf("key%d: value\n", i); size += length(line); printf "%s", line } }' |
  kprofile_with "$case/kprofile"
for ((i = 0; i < 38; i++)); do echo "      - {op: modify-text-if, pattern: value, replacement: value}"; done |
  tree_with_entries "$case/kupgrade" 1
timed "sound: 38 replacements over $(stat -c %s "$case/kprofile/configs/app.yaml") bytes" upgrade \
  --kupgrade "$case/kupgrade" --kprofile "$case/kprofile" --version 1.1

echo "upgrade: searches that PCRE2's scans look through the text again for"
# $1 lines `RELEASE <n>`, or 15 MiB with four of them and no other r.
release_lines() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "RELEASE %d\n", i }'; }
sparse_lines() {
  awk 'BEGIN {
    for (i = 0; size < 15728640; i++) {
      line = i % 200000 == 7 ? "RELEASE" : sprintf("key%d: value %d", i, i); size += length(line) + 1; print line
    }
  }'
}
rescanned() {
  local label=$1 lines=$2 times=$3 pattern=$4
  case=$work/rescanned
  $lines | kprofile_with "$case/kprofile"
  for ((i = 0; i < times; i++)); do echo "      - {op: modify-text-if, pattern: '$pattern', replacement: RELEASE}"; done |
    tree_with_entries "$case/kupgrade" 1
  timed "$label" upgrade --kupgrade "$case/kupgrade" --kprofile "$case/kprofile" --version 1.1
  rm -rf "$case"
}
rescanned "(?i)release(*COMMIT) over 1,050,000 lines" "release_lines 1050000" 1 '(?i)release(*COMMIT)'
rescanned "sound: (?i)release(*COMMIT) over 20,000 lines" "release_lines 20000" 1 '(?i)release(*COMMIT)'
rescanned "sound: (?i)release(*COMMIT) over 200,000 lines" "release_lines 200000" 1 '(?i)release(*COMMIT)'
rescanned "sound: 120 (?i)release over 15 MiB, 4 matches" sparse_lines 120 '(?i)release'
