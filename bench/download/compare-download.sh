#!/usr/bin/env bash
# Downloads one 30-page chapter (about 300 KB a page) from the demo service
# two ways in one run, back to back each repetition: through the download queue (bench_download: the
# description, then each page in turn with the folder scan and record update
# after every page) and through curl fetching the same description and pages
# one after another. Prints the median of each and the median of the
# repetitions' ratios client / curl.
# Usage: bench/download/compare-download.sh [BUILD_DIR] [REPETITIONS]
# BUILD_DIR defaults to the build tree, build/ (./test builds it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
repetitions="${2:-7}"
bench_bin="$build/bench/download/bench_download"
source "$root/bench/demo-service.sh"
require_binaries "$build/service/kolulumeta-service" "$bench_bin"
start_demo_service "$root" "$build"
web="${role_address[web]}"
statistics="${role_address[statistics]:-}"
[[ -n "$statistics" ]] || { echo "the service did not start" >&2; exit 1; }

description="http://$web/comic/desc/1001/100101.json?repeat=30"
# The description draws the images; both runs then measure transfers only.
curl -sf -o "$work/info.bin" "$description"
mapfile -t urls < <(python3 -c 'import json,sys; [print(p["mobileImgUrl"]) for p in json.load(open(sys.argv[1]))["page"]]' "$work/info.bin")
bytes=$(python3 -c 'import json,sys; print(sum(p["mobileFileSize"] for p in json.load(open(sys.argv[1]))["page"]))' "$work/info.bin")

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Each repetition downloads the chapter once through the client and once
# through curl, back to back and in alternating order, so both see the same
# machine: the ratio of each pair is what the figure is made of. The client
# runs one timed iteration a process (a tiny minimum time stops Google
# Benchmark after the first); its processor time (user + system, all
# threads, its start included) varies less than wall time on a busy machine.
run_client() {
  KL_BENCH_WEB_HOST="$web" KL_BENCH_STATISTICS_HOST="$statistics" /usr/bin/time -f "%U %S" -o "$work/cpu.txt" \
    "$bench_bin" --benchmark_min_time=0.000001 --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null
  python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
user, system = map(float, open(sys.argv[2]).read().split()[-2:])
print(runs[0]["real_time"], (user + system) * 1000 / sum(b["iterations"] for b in runs))' "$work/bench.json" "$work/cpu.txt"
}
curl_args=(-o "$work/curl/info.bin" "$description")
for i in "${!urls[@]}"; do curl_args+=(-o "$work/curl/p$i.bin" "${urls[$i]}"); done
run_curl() {
  rm -rf "$work/curl"; mkdir -p "$work/curl"
  local start end
  start=$(date +%s%N)
  curl -s --no-progress-meter "${curl_args[@]}"
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN {print (e - s) / 1e6}'
}

client_times=(); client_cpu=(); curl_times=(); ratios=()
for rep in $(seq 1 "$repetitions"); do
  if (( rep % 2 )); then
    read -r wall cpu < <(run_client); k=$(run_curl)
  else
    k=$(run_curl); read -r wall cpu < <(run_client)
  fi
  client_times+=("$wall"); client_cpu+=("$cpu"); curl_times+=("$k")
  ratios+=("$(awk -v c="$wall" -v k="$k" 'BEGIN {print c / k}')")
done
client_ms=$(printf '%s\n' "${client_times[@]}" | median)
client_cpu_ms=$(printf '%s\n' "${client_cpu[@]}" | median)
curl_ms=$(printf '%s\n' "${curl_times[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)

echo "one chapter: description + 30 pages, $((bytes / 1024)) KB in all, $repetitions runs each (medians):"
printf '  download queue (bench_download):     %8.1f ms\n' "$client_ms"
printf '  curl, one after another:             %8.1f ms\n' "$curl_ms"
printf '  client processor time a chapter:     %8.1f ms\n' "$client_cpu_ms"
awk -v r="$ratio" 'BEGIN {printf "  ratio client / curl (median of pairs):%8.2f\n", r}'
