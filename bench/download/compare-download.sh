#!/usr/bin/env bash
# Downloads one 30-page chapter (about 300 KB a page) from the demo service
# through the download queue (bench_download: the description, then each
# page in turn, with the record updates and progress notifications) and
# through curl fetching the same description and pages one after another,
# and prints the medians and the median of the pairs' ratios client / curl.
#
# How both sides are timed: as transfers only, neither side's process start
# counted. The client's figure is its benchmark iteration's real time (from
# queueing the chapter to the chapter's completion, the store already open);
# curl's is the sum of its own per-transfer times (-w '%{time_total}'), all
# 31 transfers in one curl process so that they share one connection as the
# client's do. A process start (curl's is about 30 ms here) says nothing about
# the download, and timing curl from outside while timing the client from
# inside would count it on one side only. curl's transfer times leave out its
# own work between two transfers (closing one file, opening the next), which
# the client's figure includes.
#
# curl asks for the same content encodings as the client ("gzip, deflate"),
# so that the service does the same work for both: it compresses the
# description (not the pictures). For reference, each repetition also times
# curl asking for no encoding (the description then comes plain) and prints
# that ratio too.
#
# Each repetition runs the client and curl back to back in alternating
# order, so both see the same machine; the figure is the median of the
# pairs' ratios. The client runs one timed iteration a process (a tiny
# minimum time stops Google Benchmark after the first), so every chapter is a
# fresh one; a last line gives the client's time a chapter when chapters
# follow each other in one process for about two seconds.
#
# A second client binary (BASELINE, for example the benchmark built from an
# older commit) is run in the same repetitions, in turn with the others, and
# gets its own figures: before and after from one run on one machine.
#
# Usage: bench/download/compare-download.sh [BUILD_DIR] [REPETITIONS] [BASELINE]
# BUILD_DIR defaults to the build tree, build/ (./test builds it);
# REPETITIONS defaults to 15.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
repetitions="${2:-15}"
baseline_bin="${3:-}"
bench_bin="$build/bench/download/bench_download"
source "$root/bench/demo-service.sh"
require_binaries "$build/service/kolulumeta-service" "$bench_bin" ${baseline_bin:+"$baseline_bin"}
start_demo_service "$root" "$build"
web="${role_address[web]}"
statistics="${role_address[statistics]:-}"
[[ -n "$statistics" ]] || { echo "the service did not start" >&2; exit 1; }

description="http://$web/comic/desc/1001/100101.json?repeat=30"
# The description draws the images; both runs then measure transfers only.
curl -sf --compressed -o "$work/info.bin" "$description"
mapfile -t urls < <(python3 -c 'import json,sys; [print(p["mobileImgUrl"]) for p in json.load(open(sys.argv[1]))["page"]]' "$work/info.bin")
bytes=$(python3 -c 'import json,sys; print(sum(p["mobileFileSize"] for p in json.load(open(sys.argv[1]))["page"]))' "$work/info.bin")
for url in "${urls[@]}"; do curl -sf -o /dev/null "$url"; done

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Prints the real time a chapter of one client run (its last batch of
# iterations), in ms; the second argument is Google Benchmark's minimum time.
run_client() {
  local binary="$1" min_time="$2"
  KL_BENCH_WEB_HOST="$web" KL_BENCH_STATISTICS_HOST="$statistics" \
    "$binary" --benchmark_min_time="$min_time" --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null
  python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
if not runs or runs[0].get("error_occurred"): sys.exit("the client did not download the chapter")
print(runs[-1]["real_time"])' "$work/bench.json"
}

curl_args=(-o "$work/curl/info.bin" "$description")
for i in "${!urls[@]}"; do curl_args+=(-o "$work/curl/p$i.bin" "${urls[$i]}"); done
# Prints the sum of curl's own transfer times for the chapter, in ms; extra
# arguments go to curl.
run_curl() {
  rm -rf "$work/curl"; mkdir -p "$work/curl"
  curl -sf --no-progress-meter "$@" -w '%{time_total}\n' "${curl_args[@]}" | awk '{s += $1} END {print s * 1000}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }
client_times=(); baseline_times=(); curl_times=(); plain_times=()
ratios=(); baseline_ratios=(); plain_ratios=(); baseline_plain_ratios=()
for rep in $(seq 1 "$repetitions"); do
  # The order turns every repetition: client, curl, plain curl[, baseline].
  sides=(client curl plain); [[ -n "$baseline_bin" ]] && sides+=(baseline)
  for ((turn = 0; turn < ${#sides[@]}; turn++)); do
    side="${sides[$(((turn + rep) % ${#sides[@]}))]}"
    case "$side" in
      client) c=$(run_client "$bench_bin" 0.000001) ;;
      baseline) b=$(run_client "$baseline_bin" 0.000001) ;;
      curl) k=$(run_curl --compressed -H "Accept-Encoding: gzip, deflate") ;;
      plain) p=$(run_curl) ;;
    esac
  done
  client_times+=("$c"); curl_times+=("$k"); plain_times+=("$p")
  ratios+=("$(ratio "$c" "$k")"); plain_ratios+=("$(ratio "$c" "$p")")
  if [[ -n "$baseline_bin" ]]; then
    baseline_times+=("$b")
    baseline_ratios+=("$(ratio "$b" "$k")"); baseline_plain_ratios+=("$(ratio "$b" "$p")")
  fi
done
repeated_ms=$(run_client "$bench_bin" 2)

med() { printf '%s\n' "$@" | median; }
line() { printf '  %-44s %8.2f %s\n' "$1" "$2" "${3:-}"; }
echo "one chapter: description + 30 pages, $((bytes / 1024)) KB in all, $repetitions repetitions (medians)"
echo "timed as transfers only: the client's iteration, the sum of curl's time_total"
line "download queue (bench_download)" "$(med "${client_times[@]}")" ms
[[ -n "$baseline_bin" ]] && line "baseline ($(basename "$baseline_bin"))" "$(med "${baseline_times[@]}")" ms
line "curl, the client's encodings (gzip, deflate)" "$(med "${curl_times[@]}")" ms
line "curl, no encoding asked" "$(med "${plain_times[@]}")" ms
line "ratio client / curl (median of pairs)" "$(med "${ratios[@]}")"
line "ratio client / curl, no encoding asked" "$(med "${plain_ratios[@]}")"
if [[ -n "$baseline_bin" ]]; then
  line "ratio baseline / curl" "$(med "${baseline_ratios[@]}")"
  line "ratio baseline / curl, no encoding asked" "$(med "${baseline_plain_ratios[@]}")"
fi
line "client, chapters in a row, one process" "$repeated_ms" "ms a chapter"
