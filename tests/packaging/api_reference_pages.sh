#!/usr/bin/env bash
# The API reference reads clean: its HTML front page is a quick start; each man page is
# named after a function of ostrel.h, one of its families (ostrel_*), one of its
# structures or the header itself, never after a global, a macro or a structure's field;
# man's header line shows the page's name at both ends, apart; and no summary stops at an
# abbreviation's full stop ("e.g.").
#
# api_reference_pages.sh --build DIR --header ostrel.h
set -euo pipefail

build="" header=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2" ;;
    --header) header="$2" ;;
    *) echo "api_reference_pages: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
if [ -z "$build" ] || [ -z "$header" ]; then
  echo "api_reference_pages: --build and --header are needed" >&2
  exit 2
fi
build="$(cd "$build" && pwd)"

failures=0
fail() { echo "api_reference_pages: $*" >&2; failures=$((failures + 1)); }

front="$build/api-reference/html/index.html"
if ! grep -q 'Quick start' "$front" || ! grep -q 'OpenPort' "$front"; then
  fail "$front is no quick start (no \"Quick start\" heading with a program that opens the printer)"
fi

# The names a page may carry.
allowed="$(
  grep -oE 'OSTREL_API [^;(]*[ *][A-Za-z_][A-Za-z0-9_]*\(' "$header" | sed -E 's/.*[ *]([A-Za-z_][A-Za-z0-9_]*)\($/\1/'
  grep -oE '^typedef struct [A-Za-z_][A-Za-z0-9_]*' "$header" | awk '{ print $3 }'
  echo ostrel.h
)"
pages="$build/api-reference/man/man3"
count=0
for page in "$pages"/*.3; do
  count=$((count + 1))
  name="$(basename "$page" .3)"
  if [[ "$name" != ostrel_* ]] && ! grep -qxF "$name" <<<"$allowed"; then
    fail "$name.3 is named after no function, family or structure of ostrel.h"
  fi
  text="$(cd / && MANWIDTH=80 man -P cat "$page" 2>/dev/null)" || { fail "man cannot show $page"; continue; }
  title="$(sed -n 's/^\.TH "\([^"]*\)".*/\1/p' "$(readlink -f "$page")")"
  head -n 1 <<<"$text" | grep -qE "^${title//./\\.}\(3\) +Ostrel +${title//./\\.}\(3\)$" ||
    fail "$name.3's header line is not \"$title(3)  Ostrel  $title(3)\": $(head -n 1 <<<"$text")"
  wide="$(cd / && MANWIDTH=400 man -P cat "$page" 2>/dev/null)"
  if cut_short="$(grep -nE '(e\.g|i\.e)\.$' <<<"$wide")"; then
    fail "$name.3 has a summary cut at an abbreviation: $cut_short"
  fi
done
[ "$count" -gt 0 ] || fail "no man pages in $pages"
[ "$failures" -eq 0 ] || exit 1
echo "api_reference_pages: the front page is a quick start, $count man pages named and headed clean"
