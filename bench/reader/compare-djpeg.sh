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
source "$(dirname "${BASH_SOURCE[0]}")/../djpeg-timing.sh"
time_djpeg

read -r shown_wall shown_cpu < <(run_ours BM_PageShown)
read -r decode_wall decode_cpu < <(run_ours BM_PageFileDecoded)

echo "file: $(stat -c %s "$jpeg") bytes, 1600 x 2400, quality 85; medians of $reps runs (ms)"
printf '%-44s %9s %9s\n' "" "cpu" "wall"
printf '%-44s %9.2f %9.2f\n' "djpeg -scale 1/2" "$djpeg_cpu" "$djpeg_wall"
printf '%-44s %9.2f %9.2f\n' "page shown (read, decode 1/2, fit, draw)" "$shown_cpu" "$shown_wall"
printf '%-44s %9.2f %9.2f\n' "page file read and decoded" "$decode_cpu" "$decode_wall"
echo "ratio page shown / djpeg: cpu $(ratio "$shown_cpu" "$djpeg_cpu"), wall $(ratio "$shown_wall" "$djpeg_wall")"
