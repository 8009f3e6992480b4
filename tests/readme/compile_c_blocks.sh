#!/usr/bin/env bash
# Compiles every fenced ```c block of the given Markdown files as a program of its own,
# against the SDK's header and library, as C99 with warnings as errors: what a reader
# compiles is a whole program, and cannot drift from the SDK. No C block at all, or a
# block that is not closed, fails too.
#
# compile_c_blocks.sh --work DIR --cc COMPILER --cflags FLAGS --include DIR --libdir DIR README...
set -euo pipefail

work="" cc="" cflags="" include="" libdir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work="$2" ;;
    --cc) cc="$2" ;;
    --cflags) cflags="$2" ;;
    --include) include="$2" ;;
    --libdir) libdir="$2" ;;
    --) shift; break ;;
    -*) echo "compile_c_blocks: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift 2
done
[ -n "$work" ] && [ -n "$cc" ] && [ -n "$include" ] && [ -n "$libdir" ] && [ $# -gt 0 ] ||
  { echo "compile_c_blocks: --work, --cc, --include, --libdir and a README are needed" >&2; exit 2; }

rm -rf "$work"
mkdir -p "$work"
blocks=0 failures=0 index=0
for readme in "$@"; do
  index=$((index + 1))
  name="readme$index"
  # Each block goes to NAME-LINE.c, LINE being the block's first line in the README.
  awk -v out="$work/$name" '
    in_block && /^```/ { in_block = 0; close(file); next }
    in_block { print > file; next }
    /^```c[ \t]*$/ { in_block = 1; file = out "-" (NR + 1) ".c"; printf "" > file }
    END { if (in_block) { print FILENAME ": a C block is not closed" > "/dev/stderr"; exit 1 } }
  ' "$readme" || failures=$((failures + 1))
  for source in "$work/$name"-*.c; do
    [ -e "$source" ] || continue
    blocks=$((blocks + 1))
    line="${source##*-}"
    # shellcheck disable=SC2086 # the flags are words
    if ! "$cc" $cflags -std=c99 -pedantic -Wall -Wextra -Werror -I"$include" "$source" \
        -L"$libdir" -lOstrel -o "${source%.c}"; then
      echo "compile_c_blocks: the C block at $readme:${line%.c} is not a program that compiles" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$blocks" -gt 0 ] || { echo "compile_c_blocks: no C block in $*" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "compile_c_blocks: $blocks C blocks compiled"
