#!/usr/bin/env bash
# Times a cold build as a new user meets it, RUNS times (default 3), and
# prints each figure's runs and median:
#   - `./test` on a fresh clone: wall time, its build part, its test part;
#   - the ninja log's summed compile time and build steps;
#   - `./run` right after `./test` (headless, quitting at once): wall time and
#     the build steps it ran (it should run none);
#   - the CPU time of tests/app/reader/ChapterChange_test.cpp with
#     -fsyntax-only, with the tree's own flags;
# and the five slowest compile steps of the last run.
# Each run clones HEAD anew and builds with an empty compiler cache of its
# own (the shared cache is left alone), so nothing is reused between runs.
# Usage: bench/build/measure-cold-build.sh [RUNS] [extra cmake options...]
#   e.g. bench/build/measure-cold-build.sh 3 -DKL_UNITY_BUILD=OFF
# The cmake options go into the fresh tree's configuration before ./test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs="${1:-3}"
shift || true
extra=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/kl-cold-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A figures
add() { figures[$1]+="$2 "; }

# The ChapterChange file's own compile command: its batch's command with the
# file in place of the batch, as the tree would compile it alone.
syntax_only_cpu() {
  local tree="$1" clone="$2" file="$clone/tests/app/reader/ChapterChange_test.cpp"
  python3 - "$tree/compile_commands.json" "$file" <<'PY' >"$work/syntax.sh"
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
target = sys.argv[2]
for e in entries:
    if e["file"] == target or "/test_app_reader.dir/" in e["command"]:
        args = shlex.split(e["command"])
        out = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-MD", "-MMD") or a.endswith((".cxx", ".cpp")) or a.rsplit("/", 1)[-1] in ("ccache", "env") or a.startswith("CCACHE_"):
                continue
            out.append(a)
        print("cd " + shlex.quote(e["directory"]) + " && " + shlex.join(out + ["-fsyntax-only", target]))
        break
PY
  local TIMEFORMAT="%U %S"
  { time bash "$work/syntax.sh" >/dev/null 2>&1; } 2>"$work/syntax.time"
  awk '{ printf "%.1f\n", $1 + $2 }' "$work/syntax.time"
}

for ((run = 1; run <= runs; run++)); do
  clone="$work/clone-$run"
  git clone -q "$root" "$clone"
  export CCACHE_DIR="$work/ccache-$run"
  mkdir -p "$CCACHE_DIR"
  if ((${#extra[@]})); then
    cmake -S "$clone" -B "$clone/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
  fi

  # ./test, with its build and test parts told apart by the ninja log's span.
  start=$(now)
  (cd "$clone" && ./test >"$work/test-$run.log" 2>&1) || { echo "run $run: ./test failed, see $work/test-$run.log"; trap - EXIT; exit 1; }
  end=$(now)
  log="$clone/build/.ninja_log"
  sum_ms=$(awk -F'\t' 'NR > 1 && $4 ~ /\.(o|gch)$/ { s += $2 - $1 } END { print s }' "$log")
  steps=$(awk -F'\t' 'NR > 1' "$log" | wc -l)
  tests_part=$(grep -o 'Total Test time (real) = *[0-9.]*' "$work/test-$run.log" | awk '{ printf "%.0f", $NF }')
  add test_wall "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')"
  add build_wall "$(awk -v a="$start" -v b="$end" -v t="$tests_part" 'BEGIN { printf "%.0f", b - a - t }')"
  add compile_sum "$((sum_ms / 1000))"
  add steps "$steps"
  add tests_part "$tests_part"

  # ./run right after: headless, quitting at once.
  echo quit >"$work/quit.script"
  before=$(awk -F'\t' 'NR > 1' "$log" | wc -l)
  start=$(now)
  (cd "$clone" && ./run --headless --script "$work/quit.script" >"$work/run-$run.log" 2>&1) || { echo "run $run: ./run failed, see $work/run-$run.log"; trap - EXIT; exit 1; }
  end=$(now)
  after=$(awk -F'\t' 'NR > 1' "$log" | wc -l)
  add run_wall "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
  add run_steps "$((after - before))"

  add syntax_cpu "$(syntax_only_cpu "$clone/build" "$clone")"

  awk -F'\t' 'NR > 1 && $4 ~ /\.(o|gch)$/ { printf "%.1f\t%s\n", ($2 - $1) / 1000, $4 }' "$log" | sort -rg | awk 'NR <= 5' >"$work/slowest-$run"
  unset CCACHE_DIR
  rm -rf "$clone" "$work/ccache-$run"
  last() { local values=(${figures[$1]}); echo "${values[-1]}"; }
  echo "run $run: ./test $(last test_wall) s (build $(last build_wall), tests $(last tests_part)), compile sum $(last compile_sum) s in $(last steps) steps, ./run $(last run_wall) s with $(last run_steps) steps, syntax-only $(last syntax_cpu) s"
done

printf '%-44s %-24s %s\n' figure runs median
row() { printf '%-44s %-24s %s\n' "$1" "${figures[$2]}" "$(tr ' ' '\n' <<<"${figures[$2]}" | grep . | median)"; }
row "./test wall, fresh clone (s)" test_wall
row "  its build part: set-up and build (s)" build_wall
row "  its tests part (s)" tests_part
row "ninja log, summed compile time (s)" compile_sum
row "ninja log, build steps" steps
row "./run right after ./test, wall (s)" run_wall
row "  build steps it ran" run_steps
row "ChapterChange_test.cpp -fsyntax-only CPU (s)" syntax_cpu
echo "slowest five compile steps of the last run (s):"
cat "$work/slowest-$runs"
