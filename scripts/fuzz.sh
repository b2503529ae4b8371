#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for SECONDS (60 by
# default), two at a time, on its seed corpus (fuzz/corpus/NAME, read only) and on what
# earlier runs found (build-fuzz/corpus/NAME). Fails on a finding; its input is kept in
# build-fuzz/findings/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
fuzzers=(fuzz_helperrequest fuzz_privilegedcopy fuzz_ppdgz fuzz_ppdcheck)

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  generator=()
  if command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" -DPPD_FUZZ=ON \
    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
fi
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/logs

run() {
  local fuzzer="$1"
  local dictionary=()
  if [ -f "fuzz/$fuzzer.dict" ]; then
    dictionary=(-dict="fuzz/$fuzzer.dict")
  fi
  mkdir -p "build-fuzz/corpus/$fuzzer" "build-fuzz/findings/$fuzzer"
  # The copy's fuzzer run as root becomes nobody, who must still write what it finds.
  if [ "$fuzzer" = fuzz_privilegedcopy ] && [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "build-fuzz/corpus/$fuzzer" "build-fuzz/findings/$fuzzer"
  fi
  "build-fuzz/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "${dictionary[@]}" \
    -artifact_prefix="build-fuzz/findings/$fuzzer/" \
    "build-fuzz/corpus/$fuzzer" "fuzz/corpus/$fuzzer" >"build-fuzz/logs/$fuzzer.log" 2>&1
}

failed=0
for ((i = 0; i < ${#fuzzers[@]}; i += 2)); do
  pids=()
  for fuzzer in "${fuzzers[@]:i:2}"; do
    run "$fuzzer" &
    pids+=($!)
  done
  for j in "${!pids[@]}"; do
    fuzzer="${fuzzers[i + j]}"
    if wait "${pids[j]}"; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$fuzzer.log")
      echo "$fuzzer: ${runs:-?} inputs in ${seconds} s, nothing found"
    else
      echo "$fuzzer: FOUND A FAULT (build-fuzz/logs/$fuzzer.log):"
      tail -n 60 "build-fuzz/logs/$fuzzer.log"
      failed=1
    fi
  done
done
exit "$failed"
