#!/usr/bin/env bash
# Downloads the 30 page images of a sample comic (about 300 KB each) from the
# demo service two ways in one run: through the client's HTTP queue
# (bench_net, four at a time) and through curl --parallel --parallel-max 4 on
# the same URLs. Prints the median of each and the ratio client / curl.
# Usage: bench/net/compare-downloads.sh [BUILD_DIR] [REPETITIONS]
# BUILD_DIR defaults to the build tree, build/ (./test builds it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
repetitions="${2:-7}"
bench_bin="$build/bench/net/bench_net"
source "$root/bench/demo-service.sh"
require_binaries "$build/service/kolulumeta-service" "$bench_bin"
start_demo_service "$root" "$build"
web="${role_address[web]}"

urls=()
for chapter in 100101 100102 100103; do
  for page in $(seq 0 9); do urls+=("http://$web/images/page/1001/$chapter/$page.jpg"); done
done
# Draw the images first so that both runs measure transfers only.
for url in "${urls[@]}"; do curl -sf -o /dev/null "$url"; done
bytes=0
for url in "${urls[@]}"; do bytes=$((bytes + $(curl -s -o /dev/null -w '%{size_download}' "$url"))); done

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

KL_BENCH_WEB_HOST="$web" "$bench_bin" --benchmark_repetitions="$repetitions" \
  --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null
client_ms=$(python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
times = sorted(b["real_time"] for b in runs)
n = len(times)
print(times[n // 2] if n % 2 else (times[n // 2 - 1] + times[n // 2]) / 2)' "$work/bench.json")

curl_args=()
for i in "${!urls[@]}"; do curl_args+=(-o "$work/curl/p$i.bin" "${urls[$i]}"); done
curl_times=()
for _ in $(seq 1 "$repetitions"); do
  rm -rf "$work/curl"; mkdir -p "$work/curl"
  start=$(date +%s%N)
  curl -s --no-progress-meter --parallel --parallel-max 4 "${curl_args[@]}" 2>/dev/null
  end=$(date +%s%N)
  curl_times+=("$(awk -v s="$start" -v e="$end" 'BEGIN {print (e - s) / 1e6}')")
done
curl_ms=$(printf '%s\n' "${curl_times[@]}" | median)

echo "30 pages, $((bytes / 1024)) KB in all, $repetitions runs each (medians):"
printf '  client queue (bench_net):            %8.1f ms\n' "$client_ms"
printf '  curl --parallel --parallel-max 4:    %8.1f ms\n' "$curl_ms"
awk -v c="$client_ms" -v k="$curl_ms" 'BEGIN {printf "  ratio client / curl:                 %8.2f\n", c / k}'
