#!/usr/bin/env bash
# Runs the Windows tree's tests under Wine (after scripts/build_windows.sh): the first run
# makes the tree's own Wine prefix (build/windows/wineprefix).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/build/windows"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
