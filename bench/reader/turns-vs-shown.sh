#!/usr/bin/env bash
# 100 page turns in page mode through an online chapter whose pages are all
# in the page cache, against "page shown" (a page read and decoded on a
# worker, then drawn on the main thread), in one run of bench_reader: the
# main thread's time per turn (wall; the decode ahead runs on the global
# queue while untimed), its decodes on the main thread, and the ratio of the
# two medians. Then a turn back and a slider jump to pages not decoded
# ahead, until the page is shown, with their decodes on the main thread
# (a build without those benchmarks prints "-").
#   bench/reader/turns-vs-shown.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail

build_dir=${1:-build}
reps=${2:-9}
bench="$build_dir/bench/reader/bench_reader"
[[ -x "$bench" ]] || { echo "missing $bench: build the bench_reader target first" >&2; exit 1; }

csv=$("$bench" --benchmark_filter='^(BM_PageShown$|BM_PageTurn/|BM_PageTurnBack/|BM_SliderJump/)' --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)

# Columns: name, iterations, real_time, cpu_time, ...; user counters by header name.
field() {
  awk -F, -v row="$1" -v col="$2" '
    NR == 1 || /^name,/ { for (i = 1; i <= NF; i++) h[$i] = i; next }
    index($1, row) { v = $(h["\"" col "\""] ? h["\"" col "\""] : h[col]); print (v == "" ? "-" : v); found = 1; exit }
    END { if (!found) print "-" }' <<<"$csv"
}
turn_wall=$(field 'BM_PageTurn/iterations:100_median' real_time)
turn_cpu=$(field 'BM_PageTurn/iterations:100_median' cpu_time)
decodes=$(field 'BM_PageTurn/iterations:100_median' mainDecodes)
shown_wall=$(field 'BM_PageShown_median' real_time)
shown_cpu=$(field 'BM_PageShown_median' cpu_time)

back_wall=$(field 'BM_PageTurnBack/iterations:40_median' real_time)
back_cpu=$(field 'BM_PageTurnBack/iterations:40_median' cpu_time)
back_decodes=$(field 'BM_PageTurnBack/iterations:40_median' mainDecodes)
jump_wall=$(field 'BM_SliderJump/iterations:40_median' real_time)
jump_cpu=$(field 'BM_SliderJump/iterations:40_median' cpu_time)
jump_decodes=$(field 'BM_SliderJump/iterations:40_median' mainDecodes)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
num() { [[ "$1" == - ]] && printf '%9s' - || printf '%9.3f' "$1"; }
echo "medians of $reps runs (ms); a run is 100 turns"
printf '%-36s %9s %9s\n' "" "cpu" "wall"
printf '%-36s %9.3f %9.3f\n' "page turn (page cached, decoded ahead)" "$turn_cpu" "$turn_wall"
printf '%-36s %9.3f %9.3f\n' "page shown (read, decode, fit, draw)" "$shown_cpu" "$shown_wall"
echo "decodes on the main thread per 100 turns: $decodes"
echo "ratio turn / page shown: wall $(ratio "$turn_wall" "$shown_wall"), cpu $(ratio "$turn_cpu" "$shown_cpu")"
printf '%-36s %s %s\n' "turn back, until shown" "$(num "$back_cpu")" "$(num "$back_wall")"
printf '%-36s %s %s\n' "slider jump, until shown" "$(num "$jump_cpu")" "$(num "$jump_wall")"
echo "decodes on the main thread per 40 turns back: $back_decodes, per 40 slider jumps: $jump_decodes"
