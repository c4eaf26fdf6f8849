#!/usr/bin/env bash
# Builds the benchmarks in Release (./build-bench) and runs every one of them
# with a short, fixed repetition count; medians and ratios are what to read.
# Extra arguments go to every benchmark program (e.g. --benchmark_filter=Pdf).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# OXEL_SKIP_DEPS=1 skips the package check (a shared machine whose packages
# someone else manages).
[ "${OXEL_SKIP_DEPS:-}" = 1 ] || "$root/scripts/install-deps.sh"
build="${OXEL_BENCH_BUILD_DIR:-$root/build-bench}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
fi
benches=(bench_decode bench_sim bench_table bench_exports bench_link)
cmake --build "$build" -j "$(nproc)" --target "${benches[@]}"
export QT_QPA_PLATFORM=offscreen
for b in "${benches[@]}"; do
  echo "== $b"
  reps="${OXEL_BENCH_REPETITIONS:-3}"
  # The readouts take seconds each and run their own fixed iterations.
  [ "$b" = bench_link ] && reps=1
  "$build/bench/$b" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true "$@"
done
