#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   scripts/fuzz.sh <target> <seconds> [libFuzzer options]
#   scripts/fuzz.sh --all <seconds>      every target in turn (what CI does)
# Targets: simgen_commands, resource_file, bus_setting, driver_replies, data_files, gateway_setting,
# quantity, setup_file, preview_files, rpc_replies.
# The seeds in fuzz/corpus/<target> are read; new inputs go to
# build-fuzz/corpus/<target>, so the repository is left alone.  A finding
# is written as build-fuzz/crash-* and the script fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 <target>|--all <seconds> [libFuzzer options]" >&2; exit 2; }
target="$1"; seconds="$2"; shift 2
build="$root/build-fuzz"
"$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFP_FUZZ=ON -DFP_BUILD_TESTS=OFF -DFP_BUILD_BENCH=OFF >/dev/null

targets=(simgen_commands resource_file bus_setting driver_replies data_files gateway_setting quantity
         setup_file preview_files rpc_replies)
[ "$target" = "--all" ] || targets=("$target")
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  log="$build/fuzz_$t.log"
  if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "$build/bin/fuzz_$t" -max_total_time="$seconds" \
          -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$@" \
          "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "fuzz_$t: a finding; the input is build-fuzz/crash-* (log: $log)" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -o 'cov: [0-9]*' || echo 'cov: ?')
  echo "fuzz_$t: $seconds s, $runs runs, $cov, no finding"
done
