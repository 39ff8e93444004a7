#!/usr/bin/env bash
# Starts the demo comic service (when built) and the client pointed at it,
# both from the build tree ($KL_RUN_TREE, default build/, where ./run builds them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KL_RUN_TREE:-$root/build}"
out="$root/out"
mkdir -p "$out/screens"

client_args=(--bundle "$root/resources")
service_pid=""
cleanup() { [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [[ -x "$build/service/kolulumeta-service" ]]; then
  settings="$out/demo-settings.json"
  rm -f "$settings"
  echo "run: starting the demo comic service (what users do is kept in out/demo-state.sqlite between runs)"
  "$build/service/kolulumeta-service" --data "$root/service/data" --settings-out "$settings" \
    --state "$out/demo-state.sqlite" &
  service_pid=$!
  for _ in $(seq 1 100); do [[ -s "$settings" ]] && break; sleep 0.1; done
  if [[ -s "$settings" ]]; then
    client_args+=(--settings "$settings")
  else
    echo "run: the demo service did not start in time; the client runs without it" >&2
  fi
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  client_args+=(--headless --screens "$out/screens")
  echo "run: no display: the client runs headless and writes a screenshot of its first screen to $out/screens/; Ctrl-C stops it"
else
  echo "run: starting the client in a window (closing the window stops it)"
fi
"$build/app/kolulumeta" "${client_args[@]}" "$@"
