#!/usr/bin/env bash
# Takes the README's screenshots of install.exe under Wine (after scripts/build_windows.sh):
# in a scratch Wine prefix on a virtual X server, the test package's installation at its
# folder question over the main window (docs/installer-windows.png) and at its first link
# question with the progress shown (docs/installer-windows-progress.png), and a removal whose
# package lost its removal program, at the uninstall report (docs/installer-windows-report.png).
# OSTREL_WINDOWS_BUILD names another Windows build tree (default build/windows).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
windows="${OSTREL_WINDOWS_BUILD:-$root/build/windows}"
package_data="$root/tests/installer/data/windows_package"
source "$root/scripts/lib/windows_screens.sh"
export WINEPREFIX="$windows/installer-screenshots/prefix" HOME="$windows/installer-screenshots/home"
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
rm -rf "$WINEPREFIX" "$HOME"
mkdir -p "$HOME/Desktop"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wine winecfg -v win10 >/dev/null 2>&1
wineserver -w

trap 'wineserver -k 2>/dev/null || true; kill "$XSERVER_PID" 2>/dev/null || true' EXIT
start_virtual_display
wineserver -p

# The next question or message of the run: a visible window named Confirmação or install
# other than $1 (the one just answered); empty when none came in time.
next_dialog() {
  local previous=$1 found=""
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --name '^(Confirmação|install)$' 2>/dev/null | grep -vx "$previous" | tail -1) || true
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

# Enter on a dialog: its default answer (Yes, or OK).
press_enter() {
  xdotool mousemove --window "$1" 20 40 click 1 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
}

# Answers the run's dialogs in order; at the one numbered $1 (from 1), calls $2 with the
# dialog's window first; with $1 "any", calls $2 at each with the window and its number.
answer_all() {
  local at=$1 action=$2 count=0 dialog="none"
  while :; do
    dialog=$(next_dialog "$dialog")
    [ -n "$dialog" ] || break
    count=$((count + 1))
    if [ "$at" = any ]; then
      "$action" "$dialog" "$count"
    elif [ "$count" = "$at" ]; then
      "$action" "$dialog"
    fi
    press_enter "$dialog"
  done
}

# The test package, with real files for its entries.
package="$WINEPREFIX/drive_c/pkg/Driver"
mkdir -p "$package/fontes" "$package/sys" "$package/driver"
cp "$package_data/install.ini" "$package_data/README.md" "$windows/bin/install.exe" "$package/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$package/fontes/mtxfont.ttf"
echo "mtxport" >"$package/sys/mtxport32.dll"
echo "mtxport" >"$package/sys/mtxport64.dll"
for program in driver/setup32.exe driver/setup64.exe driver/remove64.exe Olvane.exe Tillbell.exe; do
  cp "$windows/bin/package_step.exe" "$package/$program"
done

shoot_folder_question() {
  grab "$root/docs/installer-windows.png" "$(find_window '^Instalação VORN V2.5')" "$1"
}
# The main window moved up from under the link question for a moment: the system
# detected and the progress at 60 percent.
shoot_progress() {
  local main main_x main_y
  main=$(find_window '^Instalação VORN V2.5')
  eval "$(xdotool getwindowgeometry --shell "$main")"
  main_x=$X main_y=$Y
  xdotool windowmove "$main" "$main_x" 100
  grab "$root/docs/installer-windows-progress.png" "$main" "$1"
  # Back where Wine put it.
  xdotool windowmove "$main" "$main_x" "$main_y"
  sleep 0.5
}
# The installation's dialogs: the folder question (2nd) and the first link question (4th).
shoot_installation() {
  case "$2" in
    2) shoot_folder_question "$1" ;;
    4) shoot_progress "$1" ;;
  esac
}
# After the second question of the removal comes the report.
wait_for_report() {
  press_enter "$1"
  find_window '^\*\*\*Relatório de desinstalação\*\*\*$' >/dev/null
  shoot_report
}
shoot_report() {
  grab "$root/docs/installer-windows-report.png" "$(find_window '^\*\*\*Relatório de desinstalação\*\*\*$')"
  local report
  report=$(find_window '^\*\*\*Relatório de desinstalação\*\*\*$')
  press_enter "$report"
}

wine 'C:\pkg\Driver\install.exe' &
run=$!
answer_all any shoot_installation
wait "$run"

# The removal program gone, the removal reports it.
installed="$WINEPREFIX/drive_c/Program Files/Vorn/Driver"
rm -f "$installed/driver/remove64.exe"
wine 'C:\Program Files\Vorn\Driver\install.exe' 'C:\Program Files\Vorn\Driver' &
run=$!
answer_all 2 wait_for_report
wait "$run"
