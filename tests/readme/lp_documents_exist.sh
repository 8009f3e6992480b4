#!/usr/bin/env bash
# Every document an `lp` command of the READMEs' shell blocks prints is a file of the
# repository (its path taken from the top of the source tree), so that a reader who pastes
# the command prints something. No `lp` command at all fails too.
#
# lp_documents_exist.sh ROOT README...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 ROOT README..." >&2; exit 2; }
root="$1"
shift
commands=0 missing=0
for readme in "$@"; do
  # The lp commands of ```sh blocks, one a line, as `LINE<TAB>command`.
  while IFS=$'\t' read -r line command; do
    commands=$((commands + 1))
    # The document is the last word before a comment.
    document="$(awk '{ print $NF }' <<<"${command%%[[:space:]]#*}")"
    if [ ! -f "$root/$document" ]; then
      echo "$readme:$line: lp prints $document, which the repository does not have" >&2
      missing=$((missing + 1))
    fi
  done < <(awk '
    /^[[:space:]]*```/ { if (in_block) { in_block = 0 } else if ($0 ~ /```sh[[:space:]]*$/) { in_block = 1 }; next }
    in_block && match($0, /(^|[[:space:]])lp [^&|;]*/) { c = substr($0, RSTART, RLENGTH); sub(/^[[:space:]]*/, "", c); print NR "\t" c }
  ' "$readme")
done
[ "$commands" -gt 0 ] || { echo "lp_documents_exist: no lp command in $*" >&2; exit 1; }
[ "$missing" -eq 0 ] || exit 1
echo "lp_documents_exist: the $commands documents printed by lp exist"
