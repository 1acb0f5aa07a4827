#!/usr/bin/env bash
# Builds the benchmarks, runs them pinned to one CPU with repetitions, times the compilation of
# the header and of a small program against the peers (bench/compile_time.py) on the same CPU,
# counts instructions, allocations and bytes under callgrind (bench/counts.py), and writes
# docs/benchmarks.md and docs/benchmarks.png from that one run.
#
# The queue's benchmark runs its threads on BENCH_QUEUE_CPUS (default: the six CPUs below the
# last one).
#
# Environment: BENCH_CPU (default: the last CPU), BENCH_REPETITIONS (default 9),
# BENCH_MIN_TIME (seconds per repetition, default 0.1). Extra arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
repetitions=${BENCH_REPETITIONS:-9}
min_time=${BENCH_MIN_TIME:-0.1}
json=build/bench/results.json
compile_table=build/bench/compile_time.md
compile_json=build/bench/compile_time.json
queue_json=build/bench/queue.json
counts_table=build/bench/counts.md
counts_json=build/bench/counts.json
queue_cpus=${BENCH_QUEUE_CPUS:-$((cpu > 6 ? cpu - 6 : 0))-$((cpu > 0 ? cpu - 1 : 0))}

cmake --preset bench >/dev/null
cmake --build --preset bench

command=(taskset -c "$cpu" build/bench/bench/event_bench
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
  --benchmark_enable_random_interleaving=true --benchmark_min_time="$min_time"
  --benchmark_out="$json" --benchmark_out_format=json "$@")
"${command[@]}"
taskset -c "$queue_cpus" build/bench/bench/queue_bench --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_out="$queue_json" --benchmark_out_format=json
"${PYTHON:-/usr/bin/python3}" bench/compile_time.py "$compile_table" --json "$compile_json" \
  --cpu "$cpu"
"${PYTHON:-/usr/bin/python3}" bench/counts.py "$counts_table" --json "$counts_json"
# Debian's python3 has python3-matplotlib; a python3 earlier on PATH may not.
"${PYTHON:-/usr/bin/python3}" bench/report.py "$json" docs/benchmarks.md docs/benchmarks.png \
  --command "./bench/run.sh $*" --run "${command[*]}" --compile "$compile_table" \
  --compile-json "$compile_json" --queue "$queue_json" \
  --counts "$counts_table" \
  --cpu-model "$(lscpu | sed -n 's/^Model name: *//p')"
