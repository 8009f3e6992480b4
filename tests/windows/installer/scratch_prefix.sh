#!/bin/sh
# Runs a command (a Windows test program under Wine) in a new Wine prefix of its own, with
# a home folder of its own for the desktop the prefix links to. One Wine server lives for
# the whole run: Wine carries out the deletions put off until the restart whenever its
# server starts, so only the test's own "wineboot -r" may restart the system.
set -eu
prefix=$1
shift
home=$prefix-home
rm -rf "$prefix" "$home"
mkdir -p "$home/Desktop"
HOME=$home WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export HOME WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
wineboot -i >/dev/null 2>&1
# The virtual display has no window manager: Wine draws the frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
# A known system for the detection: Windows 10 (Wine's own default is Windows 7), its
# version record and registry values alike.
wine winecfg -v win10 >/dev/null 2>&1
wineserver -w
# A package whose font is a link of the host's own leading out of it (Wine makes no links
# itself) to a file of the test's own, never to one the machine needs: the test lays the
# rest of the package around it and checks that the file outside is left as it was.
mkdir -p "$prefix/drive_c/hostile/Driver/fontes"
outside="$home/outside-the-package.txt"
printf 'left alone\n' >"$outside"
ln -s "$outside" "$prefix/drive_c/hostile/Driver/fontes/mtxfont.ttf"
OSTREL_OUTSIDE_FILE="Z:$(printf '%s' "$outside" | tr '/' '\\')"
export OSTREL_OUTSIDE_FILE
wineserver -p
status=0
"$@" || status=$?
wineserver -k || true
exit $status
