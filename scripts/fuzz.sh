#!/usr/bin/env bash
# Fuzz targets of the parsers of outside input (fuzz/fuzz_*.cpp): clang, libFuzzer, and the
# address and undefined-behaviour sanitizers, in their own build folder (not the default build).
#
#   bash scripts/fuzz.sh build                 configure and build every target into build-fuzz/fuzz
#   bash scripts/fuzz.sh list                  the targets
#   bash scripts/fuzz.sh run SECONDS [TARGET]  run each target (or one) for SECONDS seconds
#                                              (GR_FUZZ_CPU=1: seconds of processor time)
#   bash scripts/fuzz.sh merge [TARGET]        fold the working corpus back into fuzz/corpus
#
# A run starts from fuzz/corpus/TARGET (files from the demo and the tests) and keeps what it
# finds in build-fuzz/fuzz/work/TARGET; crashes land in build-fuzz/fuzz/findings/TARGET and the
# output in build-fuzz/fuzz/logs/TARGET.log. GR_FUZZ_PARALLEL=N runs N targets at once (1).
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
BUILD=${GR_FUZZ_BUILD_DIR:-build-fuzz}
OUT=$BUILD/fuzz

targets() { for f in "$SRC"/fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done; }

build() {
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$SRC}
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S . -B "$BUILD" -G Ninja -DGR_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
  cmake --build "$BUILD" --target fuzz_targets -j "${GR_FUZZ_JOBS:-$(nproc)}"
}

run_one() {
  local t=$1 seconds=$2
  local bin=$OUT/fuzz_$t
  [[ -x $bin ]] || { echo "fuzz_$t is not built: bash scripts/fuzz.sh build" >&2; return 1; }
  mkdir -p "$OUT/work/$t" "$OUT/findings/$t" "$OUT/logs"
  local args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1
              -artifact_prefix="$OUT/findings/$t/")
  [[ -f $SRC/fuzz/dict/$t.dict ]] && args+=(-dict="$SRC/fuzz/dict/$t.dict")
  local rc=0
  if [[ ${GR_FUZZ_CPU:-0} == 1 ]]; then
    # SECONDS of processor time rather than of the clock (a busy machine): stopped by SIGINT
    args[0]=-max_total_time=$((seconds * 50))
  fi
  QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*=false' \
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$bin" "${args[@]}" "$OUT/work/$t" "$SRC/fuzz/corpus/$t" >"$OUT/logs/$t.log" 2>&1 &
  local pid=$!
  if [[ ${GR_FUZZ_CPU:-0} == 1 ]]; then
    while kill -0 "$pid" 2>/dev/null; do
      local used
      used=$(ps -o cputimes= -p "$pid" 2>/dev/null | tr -d ' ')
      if [[ -n $used ]] && (( used >= seconds )); then
        kill -INT "$pid" 2>/dev/null || true
        break
      fi
      sleep 5
    done
  fi
  wait "$pid" || rc=$?
  # an interrupted run (SIGINT, exit 72 or 130) that found nothing is a clean end
  if [[ ${GR_FUZZ_CPU:-0} == 1 ]] && (( rc == 72 || rc == 130 )) && ! grep -q 'ERROR: \|runtime error\|FUZZ FINDING' "$OUT/logs/$t.log"; then
    rc=0
  fi
  local execs cov
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$OUT/logs/$t.log" | tail -1 | awk '{print $2}')
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$OUT/logs/$t.log" | tail -1)
  if [[ $rc -eq 0 ]]; then
    echo "$t: ${execs:-?} executions, $cov, no findings"
  else
    echo "$t: FINDING (exit $rc) after ${execs:-?} executions; see $OUT/logs/$t.log and $OUT/findings/$t/"
  fi
  return $rc
}

case "${1:-}" in
  build) build ;;
  list) targets ;;
  run)
    seconds=${2:?seconds}
    if [[ -n ${3:-} ]]; then
      run_one "$3" "$seconds"
    else
      parallel=${GR_FUZZ_PARALLEL:-1}
      status=0
      running=0
      for t in $(targets); do
        run_one "$t" "$seconds" &
        running=$((running + 1))
        # start the next target as soon as any one ends, not the oldest
        if (( running >= parallel )); then
          wait -n || status=1
          running=$((running - 1))
        fi
      done
      while (( running > 0 )); do
        wait -n || status=1
        running=$((running - 1))
      done
      exit $status
    fi
    ;;
  merge)
    for t in ${2:-$(targets)}; do
      QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*=false' ASAN_OPTIONS=detect_leaks=0 \
        "$OUT/fuzz_$t" -merge=1 "$SRC/fuzz/corpus/$t" "$OUT/work/$t" >/dev/null 2>&1
      echo "$t: $(ls "$SRC/fuzz/corpus/$t" | wc -l) files"
    done
    ;;
  *) sed -n '2,14p' "$0"; exit 2 ;;
esac
