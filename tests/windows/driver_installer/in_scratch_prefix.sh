#!/bin/bash
# Runs a Windows test program in a copy of the build tree's Wine prefix whose System32
# holds the stand-in in place of the system tools that Varaset.exe starts (pnputil.exe,
# cscript.exe, rundll32.exe), so that the tree's own prefix keeps Wine's files.
#   in_scratch_prefix.sh PREFIX WINE STAND_IN [LAUNCHER...] -- PROGRAM [ARGS...]
set -euo pipefail
prefix=$1 wine=$2 stand_in=$3
shift 3
launcher=()
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  launcher+=("$1")
  shift
done
shift

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a "$prefix" "$WINEPREFIX"
for tool in pnputil cscript rundll32; do
  rm -f "$WINEPREFIX/drive_c/windows/system32/$tool.exe"
  cp "$stand_in" "$WINEPREFIX/drive_c/windows/system32/$tool.exe"
done
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;pnputil.exe,cscript.exe,rundll32.exe=n'
"${launcher[@]}" "$wine" "$@"
