# Sourced by the scripts that compare a decode against `djpeg -scale 1/2`.
# With $bench (a benchmark program that can --write-jpeg) and $reps set:
#   time_djpeg          writes the test page into $work (removed at exit) and
#                       sets $jpeg, $djpeg_wall and $djpeg_cpu (medians, ms)
#   run_ours NAME       prints the median wall and CPU ms of benchmark NAME
#   ratio A B           prints A / B with two decimals

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

time_djpeg() {
  command -v djpeg >/dev/null || { echo "djpeg not found (package libjpeg-turbo-progs)" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  jpeg="$work/page.jpg"
  "$bench" --write-jpeg="$jpeg"
  # djpeg: one process per run, so its times include process start (about a millisecond).
  djpeg -scale 1/2 -outfile /dev/null "$jpeg"  # warm the page cache
  local TIMEFORMAT='%3R %3U %3S'
  for _ in $(seq "$reps"); do
    { time djpeg -scale 1/2 -outfile /dev/null "$jpeg"; } 2>&1
  done >"$work/djpeg.times"
  djpeg_wall=$(awk '{ print $1 * 1000 }' "$work/djpeg.times" | median)
  djpeg_cpu=$(awk '{ print ($2 + $3) * 1000 }' "$work/djpeg.times" | median)
}

# CSV columns are name, iterations, real_time, cpu_time (ms).
run_ours() {
  "$bench" --benchmark_filter="^$1\$" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | awk -F, '/_median"?,/ { print $3, $4; exit }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
