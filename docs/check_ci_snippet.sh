#!/usr/bin/env bash
# Runs each CI snippet of a page (a fenced ```sh block between the comments
# "ci-snippet:begin" and "ci-snippet:end") as a CI job would, with `bash`
# from the root of three repositories that serve the provider eks alone: one
# whose `replay` fails with an error, one whose `replay` reports a file that
# differs, and one whose `replay` reports only the providers no release
# serves. The snippet must exit non-zero on the first two and zero on the
# last.
# Usage: docs/check_ci_snippet.sh QVK_KUPGRADER PAGE
set -euo pipefail
tool=$(realpath "$1")
page=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v dir="$work" '
  /<!-- ci-snippet:begin -->/ { inside = 1; next }
  /<!-- ci-snippet:end -->/ { inside = 0; next }
  inside && !fence && $0 == "```sh" { fence = 1; n++; file = dir "/snippet" n ".sh"; printf "" >file; next }
  fence && /^```$/ { fence = 0; close(file); next }
  fence { print >>file }
' "$page"
snippets=("$work"/snippet*.sh)
[ -f "${snippets[0]}" ] || { echo "no CI snippet in $page" >&2; exit 1; }

unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_COMMON_DIR
export HOME=$work GIT_CONFIG_NOSYSTEM=1 PATH="$(dirname "$tool"):$PATH"

# repository NAME: a repository of two releases, 1.0.0 and 1.1.0, serving
# eks; 1.1.0 has no upgrader, so a file it changes differs.
repository() {
  local repo=$work/$1
  git init -q "$repo"
  git -C "$repo" config user.name test
  git -C "$repo" config user.email test@example.com
  mkdir -p "$repo"/variant/resources/kprofile/{assets,configs,pods} "$repo/variant/resources/kupgrade/upgrades"
  echo 'provider: eks' >"$repo/variant/resources/kprofile/configs/cluster_eks.yaml"
  : >"$repo/variant/resources/kprofile/assets/.keep"
  : >"$repo/variant/resources/kprofile/pods/.keep"
  release "$repo" 1.0.0
  release "$repo" 1.1.0
}

# release REPO VERSION: an inventory listing VERSION over 1.0.0, committed
# and tagged.
release() {
  {
    printf 'schema: 1\nversions:\n'
    [ "$2" = 1.0.0 ] || printf -- '- version: %s\n  upgrader: false\n' "$2"
    printf -- '- version: 1.0.0\n  upgrader: false\n'
  } >"$1/variant/resources/kupgrade/upgrades.yaml"
  git -C "$1" add -A
  git -C "$1" commit -q -m "Release $2"
  git -C "$1" tag "$2"
}

repository passing
repository error
printf 'schema: 1\nversions: []\n' >"$work/error/variant/resources/kupgrade/upgrades.yaml"
repository mismatch
echo 'changed: true' >>"$work/mismatch/variant/resources/kprofile/configs/cluster_eks.yaml"

status=0
for snippet in "${snippets[@]}"; do
  for repo in error mismatch passing; do
    (cd "$work/$repo" && bash "$snippet") >"$work/out" 2>&1 && code=0 || code=$?
    if [ "$repo" = passing ] && [ "$code" != 0 ]; then
      echo "$(basename "$snippet") of $page fails on a repository that replays clean:" >&2
      status=1
    elif [ "$repo" != passing ] && [ "$code" = 0 ]; then
      echo "$(basename "$snippet") of $page passes on a repository whose replay gives the $repo:" >&2
      status=1
    else
      continue
    fi
    head -c 2000 "$work/out" >&2
  done
done
exit $status
