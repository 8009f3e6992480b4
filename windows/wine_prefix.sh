#!/bin/sh
# Makes the Wine prefix of a Windows build tree, once: Wine's first start in a prefix
# takes a few seconds and writes the registry and the C: drive.
set -eu
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
if [ ! -f "$prefix/system.reg" ] || [ ! -f "$prefix/.ostrel-ready" ]; then
  wineboot -i
  wineserver -w
  touch "$prefix/.ostrel-ready"
fi
# The virtual X display has no window manager: Wine draws the windows' frames itself
# instead of waiting two seconds, at every window that hides, for a manager that never
# answers.
if [ ! -f "$prefix/.ostrel-unmanaged" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  wineserver -w
  touch "$prefix/.ostrel-unmanaged"
fi
