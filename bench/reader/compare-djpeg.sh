#!/usr/bin/env bash
# "Page shown": the reader's page view reading, decoding and fitting a
# 1600 x 2400 JPEG page file to the 320 x 460 window at scale 2, against
# `djpeg -scale 1/2` on the same file, in one run; prints both medians and
# their ratio. CPU time (user + system) is the fairer figure on a busy
# machine; wall time is printed too.
#   bench/reader/compare-djpeg.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail

build_dir=${1:-build}
reps=${2:-15}
bench="$build_dir/bench/reader/bench_reader"
[[ -x "$bench" ]] || { echo "missing $bench: build the bench_reader target first" >&2; exit 1; }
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
read -r shown_wall shown_cpu < <(run_ours BM_PageShown)
read -r decode_wall decode_cpu < <(run_ours BM_PageFileDecoded)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "file: $(stat -c %s "$jpeg") bytes, 1600 x 2400, quality 85; medians of $reps runs (ms)"
printf '%-44s %9s %9s\n' "" "cpu" "wall"
printf '%-44s %9.2f %9.2f\n' "djpeg -scale 1/2" "$djpeg_cpu" "$djpeg_wall"
printf '%-44s %9.2f %9.2f\n' "page shown (read, decode 1/2, fit, draw)" "$shown_cpu" "$shown_wall"
printf '%-44s %9.2f %9.2f\n' "page file read and decoded" "$decode_cpu" "$decode_wall"
echo "ratio page shown / djpeg: cpu $(ratio "$shown_cpu" "$djpeg_cpu"), wall $(ratio "$shown_wall" "$djpeg_wall")"
