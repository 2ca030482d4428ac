#!/usr/bin/env bash
# Runs the cases of a cases file (docs/quotes.md) against the given
# qvk_kupgrader. A case quotes what a page says the program prints; the check
# fails unless the page holds each quote and the program, run as the case
# says, prints it and exits with the code the case names. Every error code
# that a page quotes must be quoted by some case.
#
# The cases file: the first ```sh block before any "## " heading is the
# prelude, sourced before every case. Each case is a "## " heading followed
# by these lines, in any order, and one ```sh block:
#   page: PATH        a page that says what the case quotes, relative to
#                     the repository root (one or more; each quote must be
#                     in one of them)
#   exit: N           the exit code of the block
#   stdout: TEXT      a quote that standard output must hold (any number)
#   stderr: TEXT      a quote that standard error must hold (any number)
#   sanitized: skip   the case is not run against a sanitized build
# In a quote, "..." and a placeholder such as <version> stand for any text.
# A page holds a quote when its text, line breaks taken as spaces, holds it
# as written. Other lines are comments. Each block runs under `set -eu` in a
# fresh empty folder, so it ends at the first command that fails.
# Usage: docs/check_quotes.sh QVK_KUPGRADER CASES [--sanitized]
set -uo pipefail
tool=$(realpath "$1")
cases=$(realpath "$2")
sanitized=${3:-}
root=$(dirname "$(dirname "$cases")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cases" "$work/run"

# Splits the cases file into prelude.sh and cases/N/{title,pages,exit,quotes,
# skip,sh}; a line "error: ..." in cases/N/format names a malformed case.
awk -v dir="$work" '
  function out(name) { return dir "/cases/" n "/" name }
  fence && /^```$/ { fence = 0; next }
  fence { print >>target; next }
  /^```sh$/ {
    fence = 1
    if (n == 0) { target = dir "/prelude.sh"; printf "" >>target; next }
    if (blocks[n]++) print "error: more than one sh block" >>out("format")
    target = out("sh")
    next
  }
  /^```/ { fence = 1; target = "/dev/null"; next }
  /^## / {
    n++
    system("mkdir -p \"" dir "/cases/" n "\"")
    print substr($0, 4) >out("title")
    printf "" >>out("pages"); printf "" >>out("quotes")
    next
  }
  n == 0 { next }
  /^page: / { print substr($0, 7) >>out("pages"); next }
  /^exit: [0-9]+$/ { print substr($0, 7) >out("exit"); next }
  /^stdout: / { print "stdout\t" substr($0, 9) >>out("quotes"); next }
  /^stderr: / { print "stderr\t" substr($0, 9) >>out("quotes"); next }
  /^sanitized: skip$/ { print "skip" >out("skip"); next }
' "$cases"
[ -f "$work/prelude.sh" ] || : >"$work/prelude.sh"

# Whether TEXT (a file) holds QUOTE with its wildcards, in order.
holds_quote() {
  QUOTE=$2 awk '
    { text = text $0 "\n" }
    END {
      quote = ENVIRON["QUOTE"]
      n = split(quote, pieces, /\.\.\.|<[A-Za-z_-]+>/)
      at = 1
      for (i = 1; i <= n; i++) {
        if (pieces[i] == "") continue
        found = index(substr(text, at), pieces[i])
        if (!found) exit 1
        at += found - 1 + length(pieces[i])
      }
    }' "$1"
}

# Whether PAGE holds QUOTE as written, line breaks and runs of blanks taken
# as one space.
page_holds() {
  QUOTE=$2 awk '
    { text = text " " $0 }
    END {
      quote = ENVIRON["QUOTE"]
      gsub(/[ \t]+/, " ", text); gsub(/[ \t]+/, " ", quote)
      exit !index(text, quote)
    }' "$1"
}

failed=0
fail() {
  echo "case '$(cat "$1/title")': $2" >&2
  failed=1
}

# Shows what a failed case printed, shortened.
show_streams() {
  for stream in stdout stderr; do
    echo "  $stream:" >&2
    cut -c1-400 "$1/$stream" | head -20 | sed 's/^/    /' >&2
  done
}

unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_COMMON_DIR
unset QV_BACKTRACE QV_LIB_BACKTRACE TOKIO_WORKER_THREADS

for ((n = 1; ; n++)); do
  case_dir=$work/cases/$n
  [ -d "$case_dir" ] || break
  if [ -f "$case_dir/format" ]; then fail "$case_dir" "$(head -1 "$case_dir/format")"; continue; fi
  [ -s "$case_dir/pages" ] || { fail "$case_dir" "no page: line"; continue; }
  [ -f "$case_dir/exit" ] || { fail "$case_dir" "no exit: line"; continue; }
  [ -f "$case_dir/sh" ] || { fail "$case_dir" "no sh block"; continue; }

  while IFS= read -r page; do
    [ -f "$root/$page" ] || fail "$case_dir" "no page $page"
  done <"$case_dir/pages"
  while IFS=$'\t' read -r stream quote; do
    said=0
    while IFS= read -r page; do
      if [ -f "$root/$page" ] && page_holds "$root/$page" "$quote"; then said=1; fi
    done <"$case_dir/pages"
    [ "$said" = 1 ] || fail "$case_dir" "no page of the case says: $quote"
  done <"$case_dir/quotes"

  if [ -f "$case_dir/skip" ] && [ "$sanitized" = --sanitized ]; then continue; fi

  run=$work/run/$n
  mkdir "$run"
  (cd "$run" && ulimit -c 0 && HOME="$work" GIT_CONFIG_NOSYSTEM=1 PATH="$(dirname "$tool"):$PATH" \
    timeout 300 bash -c 'set -eu; . "$1"; . "$2"' case "$work/prelude.sh" "$case_dir/sh") \
    </dev/null >"$case_dir/stdout" 2>"$case_dir/stderr"
  status=$?
  ok=1
  if [ "$status" != "$(cat "$case_dir/exit")" ]; then
    fail "$case_dir" "exit $status, not $(cat "$case_dir/exit")"
    ok=0
  fi
  while IFS=$'\t' read -r stream quote; do
    if ! holds_quote "$case_dir/$stream" "$quote"; then
      fail "$case_dir" "$stream does not hold: $quote"
      ok=0
    fi
  done <"$case_dir/quotes"
  [ "$ok" = 1 ] || show_streams "$case_dir"
done

# Every code a page quotes is quoted by a case.
cut -f2 "$work"/cases/*/quotes >"$work/all_quotes"
for page in "$root"/docs/*.md "$root/README.md"; do
  [ "$(realpath "$page")" = "$cases" ] || cat "$page"
done >"$work/pages"
for code in $(grep -ohE '(UpgradeError|ProfileError)::[0-9]{4}|\b53[0-9]{2}\b' "$work/pages" |
  sed 's/.*:://' | sort -u); do
  if ! grep -qE "(^|[^0-9])$code([^0-9]|\$)" "$work/all_quotes"; then
    echo "code $code is quoted by a page but by no case" >&2
    failed=1
  fi
done

exit $failed
