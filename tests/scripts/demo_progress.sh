#!/usr/bin/env bash
# The demo scripts' build shows where it is: a line for each step and the build's own
# progress lines, with the build's jobs bounded by JOBS. Runs scripts/lib/demo.sh's
# build_demo in a scratch copy of the scripts folder, over a stand-in set-up script and a
# stand-in cmake that print what the real ones would, so that nothing is installed or built.
#
# demo_progress.sh SOURCE SCRATCH
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE SCRATCH" >&2; exit 2; }
source_dir="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch/scripts/lib" "$scratch/bin"
cp "$source_dir/scripts/lib/demo.sh" "$scratch/scripts/lib/"
printf '#!/bin/sh\necho "setup: every package present"\n' > "$scratch/scripts/setup.sh"
cat > "$scratch/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >> "$CMAKE_CALLS"
case " $* " in
  *" --build "*) echo "[ 50%] Building CXX object virtual_printer/CMakeFiles/mtx_virtual_printer.dir/main.cpp.o"
                 echo "[100%] Built target mtx_virtual_printer" ;;
  *) echo "-- Configuring done" ;;
esac
STUB
chmod +x "$scratch/scripts/setup.sh" "$scratch/bin/cmake"

output="$(cd "$scratch" && CMAKE_CALLS="$scratch/calls" JOBS=3 PATH="$scratch/bin:$PATH" \
  bash -c 'source scripts/lib/demo.sh && build_demo mtx_virtual_printer receipt_demo')"

expected="==> Setting up the machine (scripts/setup.sh: the Debian packages of scripts/packages)
setup: every package present
==> Configuring $scratch/build/demo
==> Building mtx_virtual_printer receipt_demo in $scratch/build/demo (the first build takes a few minutes)
[ 50%] Building CXX object virtual_printer/CMakeFiles/mtx_virtual_printer.dir/main.cpp.o
[100%] Built target mtx_virtual_printer"
if [ "$output" != "$expected" ]; then
  printf 'demo_progress: build_demo printed\n%s\n\ninstead of\n%s\n' "$output" "$expected" >&2
  exit 1
fi
grep -qx "cmake --build $scratch/build/demo -j 3 --target mtx_virtual_printer receipt_demo" "$scratch/calls" || {
  echo "demo_progress: the build did not take its jobs from JOBS:" >&2
  cat "$scratch/calls" >&2
  exit 1
}
echo "demo_progress: a line for each step, the build's own lines, JOBS=3 jobs"
