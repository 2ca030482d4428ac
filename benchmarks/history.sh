#!/usr/bin/env bash
# Times `replay` as a whole process on a generated git repository with a long
# release history: each release a kprofile of about 5 MB (four 1.1 MB config
# files shared by every provider, and 60 pod groups with kminus, eks, aks and
# gke variants) with an upgrader of 40 operations: two text edits and 13 YAML
# edits of one large config file, and 25 YAML edits of pod groups. Replay is
# timed on the first 50, 100, 200 and 300 releases (the tag of the last one
# checked out), so that its growth with the history shows: the time per
# release should stay about the same. Last, the space the last replay takes
# in the temporary folder.
# Usage: benchmarks/history.sh [runs] [release counts...]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1}
shift || true
counts=("$@")
((${#counts[@]})) || counts=(50 100 200 300)
releases=0
for n in "${counts[@]}"; do ((n > releases)) && releases=$n; done
groups=60
settings=13

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release qvk_kupgrader >/dev/null
tool=$PWD/build/release/server/binaries/qv-server/qvk_kupgrader

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
repo=$work/repo
kprofile=$repo/variant/resources/kprofile
kupgrade=$repo/variant/resources/kupgrade
mkdir -p "$kprofile"/{assets,configs,pods} "$kupgrade/upgrades"
echo logo >"$kprofile/assets/logo.txt"
git -C "$repo" init -q
git -C "$repo" config user.name bench
git -C "$repo" config user.email bench@localhost

version_of() { echo "1.$1.0"; }

# The bulk every config file holds below its settings: about 1.1 MB.
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "key%d: value number %d of the bulk\n", i, i }' >"$work/bulk"

# Config file f as of release r: every setting, and both edited lines, name r.
write_config() {
  local f=$1 r=$2
  {
    echo "release: $r"
    echo "notes: Release $r of the config"
    for ((k = 0; k < settings; k++)); do echo "setting$k: $r"; done
    cat "$work/bulk"
  } >"$kprofile/configs/app-$f.yaml"
}

write_pod() {
  local g=$1 rev=$2
  for variant in kminus eks aks gke; do
    {
      printf 'apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: pod-%s\n  labels: {app: pod-%s, provider: %s}\n' \
        "$g" "$g" "$variant"
      printf 'data:\n  rev: %s\n  replicas: 2\n  queues: [jobs-1, mail-2]\n' "$rev"
      for ((i = 0; i < 10; i++)); do printf '  option%s: value %s of pod %s\n' "$i" "$i" "$g"; done
    } >"$kprofile/pods/pod-${g}_$variant.yaml"
  done
}

# The release that last wrote config f before release r (0 for none since the first).
last_config() { local f=$1 r=$2 last=$((r - 4)); ((last >= 1)) && echo $last || echo 0; }

declare -A rev
for ((r = 0; r < releases; r++)); do
  version=$(version_of $r)
  if ((r == 0)); then
    for f in 0 1 2 3; do write_config $f 0; done
    for ((g = 0; g < groups; g++)); do rev[$g]=0; write_pod $g 0; done
  else
    f=$((r % 4))
    old=$(last_config $f $r)
    write_config $f $r
    spec=$kupgrade/upgrades/$version.yaml
    {
      echo "schema: 1"
      echo "configs:"
      echo "  app-$f.yaml:"
      echo "    app-$f.yaml:"
      echo "      action: modify"
      echo "      changes:"
      echo "      - {op: modify-text-if, pattern: '(?m)^release: $old\$', replacement: 'release: $r'}"
      echo "      - {op: modify-text-if, pattern: '(?i)notes: release $old\\b', replacement: 'notes: Release $r'}"
      for ((k = 0; k < settings; k++)); do
        echo "      - {op: modify-leaf-value-if, leaf: setting$k, from: $old, to: $r}"
      done
      echo "pods:"
      for ((j = 0; j < 25; j++)); do
        g=$(((r * 25 + j) % groups))
        echo "  pod-$g.yaml:"
        for variant in kminus eks aks gke; do
          echo "    pod-${g}_$variant.yaml:"
          echo "      action: modify"
          echo "      changes:"
          echo "      - {op: modify-leaf-value-if, leaf: data.rev, from: ${rev[$g]}, to: $r}"
        done
        rev[$g]=$r
        write_pod $g $r
      done
    } >"$spec"
  fi
  {
    echo "schema: 1"
    echo "versions:"
    for ((k = r; k >= 0; k--)); do
      echo "- version: '$(version_of $k)'"
      echo "  upgrader: $( ((k > 0)) && echo true || echo false)"
    done
  } >"$kupgrade/upgrades.yaml"
  git -C "$repo" add -A
  git -C "$repo" commit -q -m "release $version"
  git -C "$repo" tag "$version"
done
echo "kprofile of each release: $(du -sb "$kprofile" | cut -f1) bytes"

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { printf "%.0f", a[int((NR + 1) / 2)] / 1e6 }'; }

echo "replay of the first N releases, 4 providers, 40 operations a spec; medians of $runs runs"
for n in "${counts[@]}"; do
  git -C "$repo" checkout -q "$(version_of $((n - 1)))"
  times=""
  for ((run = 0; run < runs; run++)); do
    start=$(now)
    "$tool" replay --repository "$repo" >"$work/out" 2>"$work/err" || { cat "$work/err"; exit 1; }
    times+="$(($(now) - start)) "
    grep -q '^{"mismatches":\[\]}$' "$work/out" || { echo "replay reported mismatches:"; head -c 2000 "$work/out"; exit 1; }
  done
  ms=$(tr ' ' '\n' <<<"$times" | grep . | median)
  awk -v n="$n" -v t="$ms" 'BEGIN { printf "%4d releases %9d ms  %6.1f ms a release\n", n, t, t / n }'
done

# The scratch space of the last replay: it materialises every release's
# kprofile and templates in the temporary folder as `templates` writes them
# to its output, and then upgrades one provider's copy of a template at a
# time beside them.
"$tool" templates --repository "$repo" --output "$work/templates" >/dev/null
bytes=$(du -s --block-size=1 "$work/templates" | cut -f1)
awk -v n="$n" -v b="$bytes" \
  'BEGIN { printf "scratch space of the replay of %d releases: %.0f MB, %.1f MB a release\n", n, b / 1e6, b / 1e6 / n }'
