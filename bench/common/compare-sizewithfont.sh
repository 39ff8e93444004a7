#!/usr/bin/env bash
# Runs both text-measuring benchmarks in one run (repeated) and prints the
# median of each and the ratio Core Text label / plain sizeWithFont.
# Usage: bench/common/compare-sizewithfont.sh [build dir] [repetitions]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
reps="${2:-9}"
bin="$build/bench/common/bench_common"
[[ -x "$bin" ]] || { echo "build bench_common first: cmake --build $build --target bench_common" >&2; exit 1; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
label, plain = med["CoreTextLabelSizeThatFits"], med["PlainSizeWithFont"]
print(f"CoreTextLabel sizeThatFits, 200 texts: median {label:.2f} ms")
print(f"plain sizeWithFont, 200 texts:         median {plain:.2f} ms")
print(f"ratio label / plain: {label / plain:.2f}")
PY
