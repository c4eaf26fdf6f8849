#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs
# each one for a given time, one after the other, then prints executions,
# executions per second (wall clock, and per second of CPU time, which is
# what one core gives on a machine shared with other work), peak memory and
# crashes per target.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# Environment: OXEL_FUZZ_BUILD_DIR (default ./build-fuzz), OXEL_FUZZ_JOBS
# (build jobs, default 2). Corpora grow in $build/corpus/<target>, crash
# inputs (crashes, leaks, inputs slower than 10 s, memory above 4 GB) land in
# $build/artifacts/<target>/ and count as crashes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${OXEL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${OXEL_FUZZ_JOBS:-2}"
all=(fuzz_answer fuzz_dump fuzz_live fuzz_mes fuzz_settings fuzz_definition fuzz_products)
targets=("${@:-${all[@]}}")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DOXEL_FUZZ=ON -DOXEL_TESTS=ON -DOXEL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# Seeds: the shipped data files and a few measurement files.
seed() { # target, files...
  local dir="$build/corpus/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$dir/" || true; done
}
seed fuzz_products "$root/data/products.json"
seed fuzz_definition "$root"/data/sim/*.json
seed fuzz_mes "$root"/tests/fuzz/seeds/mes/*

printf '%-16s %12s %10s %12s %8s %8s\n' target executions exec/s exec/cpu-s rss_mb crashes
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  log="$build/artifacts/$t.log"
  set +e
  TIMEFORMAT='%U %S'
  { time "$build/tests/fuzz/$t" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts" -rss_limit_mb=4096 -timeout=10 >"$log" 2>&1 ; } 2>"$log.cpu"
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  crashes=$(find "$artifacts" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  cpu=$(awk '{ s = $1 + $2; if (s > 0) print s; else print 0 }' "$log.cpu" 2>/dev/null || echo 0)
  percpu=$(awk -v r="${runs:-0}" -v c="${cpu:-0}" 'BEGIN { if (c > 0) printf "%d", r / c; else print "?" }')
  printf '%-16s %12s %10s %12s %8s %8s\n' "$t" "${runs:-?}" "${speed:-?}" "$percpu" "${rss:-?}" "$crashes"
done
