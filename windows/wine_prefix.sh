#!/bin/sh
# Makes the Wine prefix of a Windows build tree, once: Wine's first start in a prefix
# takes a few seconds and writes the registry and the C: drive.
set -eu
prefix=$1
if [ -f "$prefix/system.reg" ] && [ -f "$prefix/.ostrel-ready" ]; then
  exit 0
fi
mkdir -p "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' wineboot -i
WINEPREFIX=$prefix wineserver -w
touch "$prefix/.ostrel-ready"
