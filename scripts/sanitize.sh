#!/usr/bin/env bash
# Builds everything ./test builds with AddressSanitizer and
# UndefinedBehaviorSanitizer in a tree of its own (build-sanitize/,
# RelWithDebInfo) and runs the whole suite under them. Exits non-zero on a
# failing test or on any sanitizer report, including reports from programs
# the tests start (the demo service). Only third-party libraries are
# suppressed, in scripts/sanitize-suppressions/.
# Extra arguments go to ctest, e.g. scripts/sanitize.sh -L platform/ui
# SANITIZE_JOBS sets the build's parallelism (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$root/build-sanitize"
supp="$root/scripts/sanitize-suppressions"
"$root/scripts/setup.sh"

flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
# GCC's -Wmaybe-uninitialized misfires on std::optional and std::variant
# moves in the sanitizers' instrumented code (none in the plain build).
quiet="-Wno-maybe-uninitialized"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Tests are listed when ctest runs (PRE_TEST), so listing them happens under
# the options below rather than at build time without them. The debug
# information stays in the programs, where the sanitizers' symbolizer reads
# the reports' file names and lines.
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags $quiet" -DCMAKE_CXX_FLAGS="$flags $quiet" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DKL_SPLIT_DWARF=OFF >/dev/null
cmake --build "$tree" --parallel "${SANITIZE_JOBS:-$(nproc)}"

# Every report is also written to a file under reports/, so a report from a
# child process that the test itself does not see still fails the run.
reports="$tree/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
common="log_path=$reports/report:log_exe_name=1"
export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1"
export LSAN_OPTIONS="$common:suppressions=$supp/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="$common:halt_on_error=1:print_stacktrace=1:suppressions=$supp/undefined.supp"

start=$(date +%s)
status=0
(cd "$tree" && ctest --output-on-failure --parallel "$(nproc)" --timeout 1200 "$@") || status=$?
echo "sanitize: suite ran in $(( $(date +%s) - start )) s"

shopt -s nullglob
found=("$reports"/report*)
if (( ${#found[@]} )); then
  echo "sanitize: ${#found[@]} sanitizer report(s):"
  for report in "${found[@]}"; do
    echo "==== $report"
    cat "$report"
  done
  (( status )) || status=1
fi
exit "$status"
