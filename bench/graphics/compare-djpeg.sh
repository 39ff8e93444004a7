#!/usr/bin/env bash
# Times `djpeg -scale 1/2` against our DCT-scaled decode of the same
# 1600 x 2400 JPEG in one run and prints both medians and their ratios.
# CPU time (user + system) is the fairer figure on a busy machine, where
# wall time mostly measures waiting for a core; both are printed.
#   bench/graphics/compare-djpeg.sh [BUILD_DIR] [REPETITIONS]
# BUILD_DIR defaults to the build tree, build/ (./test builds it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir=${1:-$root/build}
reps=${2:-15}
bench="$build_dir/bench/graphics/bench_graphics"
[[ -x "$bench" ]] || { echo "missing $bench: build the bench_graphics target first" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../djpeg-timing.sh"
time_djpeg

read -r ours_wall ours_cpu < <(run_ours BM_DecodeScaledToFit)
read -r pipe_wall pipe_cpu < <(run_ours BM_DecodeScaledAndResizeTo640)

echo "file: $(stat -c %s "$jpeg") bytes, 1600 x 2400, quality 85; medians of $reps runs (ms)"
printf '%-42s %9s %9s\n' "" "cpu" "wall"
printf '%-42s %9.2f %9.2f\n' "djpeg -scale 1/2" "$djpeg_cpu" "$djpeg_wall"
printf '%-42s %9.2f %9.2f\n' "decodeJPEGScaledToFit(640) (1/2 DCT)" "$ours_cpu" "$ours_wall"
printf '%-42s %9.2f %9.2f\n' "decode + filtered resize to 640 wide" "$pipe_cpu" "$pipe_wall"
echo "ratio ours / djpeg: cpu $(ratio "$ours_cpu" "$djpeg_cpu"), wall $(ratio "$ours_wall" "$djpeg_wall")"
