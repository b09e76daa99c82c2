#!/usr/bin/env bash
# Builds everything and runs every test, twice: a plain build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

# Options are given every time: the build tree may have been configured by
# scripts/run.sh, which leaves the tests out.
"$root/scripts/build.sh" "$root/build" -DFP_SANITIZE=OFF -DFP_BUILD_TESTS=ON -DFP_BUILD_BENCH=ON
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs"
# The fault sweep's line per scenario (runs, reported, passed on).
grep -h '^\[ sweep \]' "$root/build/Testing/Temporary/LastTest.log" || true
# The Debian package of that tree, unpacked and its program run (no new build).
"$root/scripts/check-package.sh" "$root/build"

"$root/scripts/build.sh" "$root/build-asan" -DFP_SANITIZE=ON -DFP_BUILD_TESTS=ON -DFP_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j "$jobs"
# How much of the fault sweep the budget allowed under the sanitizers.
grep -h '^\[ sweep \] [0-9]* scenarios' "$root/build-asan/Testing/Temporary/LastTest.log" || true

# Every fuzz target for a short while over its seeds, so a regression in a
# parser is caught; longer runs: scripts/fuzz.sh <target> <seconds>.
"$root/scripts/fuzz.sh" --all 20

