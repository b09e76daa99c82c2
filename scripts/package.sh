#!/usr/bin/env bash
# Makes the Debian package from a build tree: package.sh [build folder]
# (default build/, configured and built for the program when it is not there
# yet).  Writes <build>/package/kx7468fp_<version>_<arch>.deb and prints its
# path on the last line.  Install it with: sudo apt install ./kx7468fp_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFP_SANITIZE=OFF \
    -DFP_BUILD_TESTS=OFF -DFP_BUILD_BENCH=OFF >/dev/null
fi
dir="$(cd "$dir" && pwd)"
if grep -q '^FP_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "package.sh: $dir is a sanitizer build; package a plain one" >&2
  exit 2
fi
# Only what the package holds is built (a tree with its tests stays as it is).
cmake --build "$dir" --target kx7468fp kx7468visa fp_resources fp_waveforms \
  fp_modulation_files fp_man_page >/dev/null
rm -f "$dir"/package/kx7468fp_*.deb
(cd "$dir" && cpack -G DEB -B "$dir/package" >/dev/null)
ls "$dir"/package/kx7468fp_*.deb
