#!/usr/bin/env bash
# Times `djpeg -scale 1/2` against our DCT-scaled decode of the same
# 1600 x 2400 JPEG in one run and prints both medians and their ratios.
# CPU time (user + system) is the fairer figure on a busy machine, where
# wall time mostly measures waiting for a core; both are printed.
#   bench/graphics/compare-djpeg.sh [BUILD_DIR] [REPETITIONS]
# BUILD_DIR defaults to the test tree, build/ (./test builds it; ./run uses build-run/).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir=${1:-$root/build}
reps=${2:-15}
bench="$build_dir/bench/graphics/bench_graphics"
[[ -x "$bench" ]] || { echo "missing $bench: build the bench_graphics target first" >&2; exit 1; }
command -v djpeg >/dev/null || { echo "djpeg not found (package libjpeg-turbo-progs)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jpeg="$work/page.jpg"
"$bench" --write-jpeg="$jpeg"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# djpeg: one process per run, so its times include process start (about a millisecond).
djpeg -scale 1/2 -outfile /dev/null "$jpeg"  # warm the page cache
TIMEFORMAT='%3R %3U %3S'
for _ in $(seq "$reps"); do
  { time djpeg -scale 1/2 -outfile /dev/null "$jpeg"; } 2>&1
done >"$work/djpeg.times"
djpeg_wall=$(awk '{ print $1 * 1000 }' "$work/djpeg.times" | median)
djpeg_cpu=$(awk '{ print ($2 + $3) * 1000 }' "$work/djpeg.times" | median)

# Our medians: CSV columns are name, iterations, real_time, cpu_time (ms).
run_ours() {
  "$bench" --benchmark_filter="^$1\$" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | awk -F, '/_median"?,/ { print $3, $4; exit }'
}
read -r ours_wall ours_cpu < <(run_ours BM_DecodeScaledToFit)
read -r pipe_wall pipe_cpu < <(run_ours BM_DecodeScaledAndResizeTo640)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "file: $(stat -c %s "$jpeg") bytes, 1600 x 2400, quality 85; medians of $reps runs (ms)"
printf '%-42s %9s %9s\n' "" "cpu" "wall"
printf '%-42s %9.2f %9.2f\n' "djpeg -scale 1/2" "$djpeg_cpu" "$djpeg_wall"
printf '%-42s %9.2f %9.2f\n' "decodeJPEGScaledToFit(640) (1/2 DCT)" "$ours_cpu" "$ours_wall"
printf '%-42s %9.2f %9.2f\n' "decode + filtered resize to 640 wide" "$pipe_cpu" "$pipe_wall"
echo "ratio ours / djpeg: cpu $(ratio "$ours_cpu" "$djpeg_cpu"), wall $(ratio "$ours_wall" "$djpeg_wall")"
