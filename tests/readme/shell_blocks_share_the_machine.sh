#!/usr/bin/env bash
# The READMEs' shell blocks can be pasted on a machine that others share: no fixed path in
# /tmp (the SDK's own log apart), where another user's files would already lie, but a folder
# of mktemp -d; and every -j with its bound, which alone lets Make start a compiler for each
# piece of work it finds.
#
# shell_blocks_share_the_machine.sh README...
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 README..." >&2; exit 2; }
awk '
  /^[[:space:]]*```/ { if (in_block) { in_block = 0 } else if ($0 ~ /```sh[[:space:]]*$/) { in_block = 1 }; next }
  !in_block { next }
  { line = $0; sub(/[[:space:]]#.*/, "", line) }
  line ~ /\/tmp\// && line !~ /\/tmp\/kvexLog\.log/ {
    print FILENAME ":" FNR ": a fixed path in /tmp: " $0; bad++
  }
  line ~ /(^|[[:space:]])-j([[:space:]]*$|[[:space:]]+[^0-9"$[:space:]])/ {
    print FILENAME ":" FNR ": -j without its bound: " $0; bad++
  }
  END { exit bad > 0 }
' "$@" >&2
echo "shell_blocks_share_the_machine: no fixed /tmp path, every -j bounded"
