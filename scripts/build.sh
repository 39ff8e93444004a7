#!/usr/bin/env bash
# Configures and builds one build tree. ./run and ./test share one tree,
# build/ (RelWithDebInfo): ./run builds only the client and the demo service
# in it, ./test everything, so either after the other compiles nothing twice.
# The configuration is the same for both, so neither reconfigures the tree.
# Usage: scripts/build.sh TREE [Release|Debug|RelWithDebInfo] [targets...]
# (no targets: everything).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="${1:?usage: scripts/build.sh TREE [BUILD_TYPE] [targets...]}"
type="${2:-RelWithDebInfo}"
shift 2 || shift $#
[[ "$tree" == /* ]] || tree="$root/$tree"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$tree" --parallel "$(nproc)" "${targets[@]}"
