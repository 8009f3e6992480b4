#!/usr/bin/env bash
# The API reference's man pages open as the README says: a function's page by its path in
# the build tree, from any folder, and by name (man 3 FUNCTION) from a prefix the -dev
# component was installed into. Every function's page is a link to its family's page, and
# no link dangles.
#
# man_pages_open.sh --build DIR --stage DIR
set -euo pipefail

build="" stage=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2" ;;
    --stage) stage="$2" ;;
    *) echo "man_pages_open: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$build" ] && [ -n "$stage" ] || { echo "man_pages_open: --build and --stage are needed" >&2; exit 2; }
build="$(cd "$build" && pwd)"
mkdir -p "$stage" && stage="$(cd "$stage" && pwd)"

failures=0
fail() { echo "man_pages_open: $*" >&2; failures=$((failures + 1)); }

# expect_page DESCRIPTION MAN-ARGUMENTS...: man shows OpenPort's documentation.
expect_page() {
  local what="$1" text
  shift
  text="$(cd / && MANWIDTH=100 man -P cat "$@" 2>&1)" || { fail "$what: man failed: $text"; return; }
  grep -q 'int OpenPort (int portType, const char \* path)' <<<"$text" &&
    grep -q 'Opens the port of the given kind' <<<"$text" || fail "$what does not show OpenPort: $text"
}

pages="$build/api-reference/man/man3"
expect_page "man $pages/OpenPort.3" "$pages/OpenPort.3"
[ -L "$pages/OpenPort.3" ] || fail "$pages/OpenPort.3 is not a link to its family's page"

rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --component dev >/dev/null
installed="$stage/share/man/man3"
expect_page "man -M $stage/share/man 3 OpenPort" -M "$stage/share/man" 3 OpenPort
for page in "$pages"/*.3; do
  name="$(basename "$page")"
  [ -e "$installed/$name.gz" ] || fail "$name is not installed as $installed/$name.gz"
done
for link in "$installed"/*; do
  [ -e "$link" ] || fail "$link dangles"
  [ -L "$link" ] || gzip -t "$link" || fail "$link is not a compressed page"
done
[ "$failures" -eq 0 ] || exit 1
echo "man_pages_open: $(ls "$installed" | wc -l) pages open"
