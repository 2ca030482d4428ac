#!/usr/bin/env bash
# Runs the fenced ```sh blocks of a page between its "worked-example:begin"
# and "worked-example:end" comments, in order, in one shell in an empty
# folder, with the given qvk_kupgrader on PATH. The other fenced blocks that
# follow an sh block are what that block prints on standard output; an sh
# block followed by none prints nothing. Any difference, or a command that
# fails, fails the check.
# Usage: docs/check_page.sh QVK_KUPGRADER PAGE
set -euo pipefail
tool=$(realpath "$1")
page=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/blocks" "$work/run"

# Splits the page into blocks/N.sh (the commands) and blocks/N.out (what
# they print); N counts the sh blocks.
awk -v dir="$work/blocks" '
  /<!-- worked-example:begin -->/ { inside = 1; next }
  /<!-- worked-example:end -->/ { inside = 0; next }
  !inside { next }
  !fence && /^```/ {
    fence = 1
    if ($0 == "```sh") { n++; file = dir "/" n ".sh" } else { file = dir "/" n ".out" }
    printf "" >>file
    next
  }
  fence && /^```$/ { fence = 0; close(file); next }
  fence { print >>file }
' "$page"

count=$(find "$work/blocks" -name '*.sh' | wc -l)
if [ "$count" -eq 0 ]; then
  echo "no sh blocks between the markers of $page" >&2
  exit 1
fi

# One script runs every block in the same shell, each block's output to
# its own file.
{
  echo 'set -euo pipefail'
  for ((n = 1; n <= count; n++)); do
    echo "echo $n >\"$work/current\""
    echo '{'
    cat "$work/blocks/$n.sh"
    echo "} >\"$work/blocks/$n.actual\""
  done
} >"$work/script.sh"

# A clean environment for git: no user or system configuration, no
# repository chosen by the caller's variables.
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_COMMON_DIR
if ! (cd "$work/run" && HOME="$work" GIT_CONFIG_NOSYSTEM=1 PATH="$(dirname "$tool"):$PATH" \
  bash "$work/script.sh"); then
  n=$(cat "$work/current")
  echo "block $n of $page failed:" >&2
  cat "$work/blocks/$n.sh" >&2
  exit 1
fi

status=0
for ((n = 1; n <= count; n++)); do
  expected=$work/blocks/$n.out
  [ -f "$expected" ] || : >"$expected"
  if ! diff -u --label "page, after block $n" --label "printed by block $n" \
    "$expected" "$work/blocks/$n.actual"; then
    status=1
  fi
done
exit $status
