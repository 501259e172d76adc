#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every benchmark once and prints each case's figures, ratio first. Not part of
# the tests. Pass --benchmark_* flags to forward them to every program. bench_startup and
# bench_memory start Xvfb themselves and run the real program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
bash tools/build.sh >/dev/null
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
for bench in bench_frame bench_tick bench_timer bench_sound bench_audible bench_startup bench_memory bench_window bench_soak; do
  program="$build_dir/$bench"
  [ -x "$program" ] || { echo "$bench: not built"; continue; }
  "$program" --benchmark_format=json "$@" 2>/dev/null | python3 -c '
import json, sys
name = sys.argv[1]
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    extra = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in (
        "family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
        "iterations", "real_time", "cpu_time")}
    ratio = extra.pop("ratio", float("nan"))
    rest = "  ".join("%s=%.4g" % kv for kv in sorted(extra.items()))
    print("%-14s %-44s ratio=%-8.4g %s" % (name, b["name"], ratio, rest))
' "$bench"
done
