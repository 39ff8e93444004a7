# Sourced by the comparison scripts: checks the binaries, starts the demo
# service on free loopback ports and reads its addresses.
#   require_binaries BIN...          exits when one is missing
#   start_demo_service ROOT BUILD    sets $work (a temporary folder) and
#                                    $role_address[<role>] ("127.0.0.1:port");
#                                    the service and $work go at exit.

require_binaries() {
  local bin
  for bin in "$@"; do
    [[ -x "$bin" ]] || { echo "missing $bin: build it first" >&2; exit 1; }
  done
  command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 1; }
}

declare -gA role_address=()
start_demo_service() {
  local root="$1" build="$2" role address
  work="$(mktemp -d)"
  demo_service_pid=""
  trap 'stop_demo_service' EXIT
  # The service prints one "<role> 127.0.0.1:<port>" line per role, then "ready".
  mkfifo "$work/out"
  "$build/service/kolulumeta-service" --data "$root/service/data" --cache "$build/service-cache" --no-warm >"$work/out" &
  demo_service_pid=$!
  while read -r role address; do
    [[ "$role" == "ready" ]] && break
    role_address[$role]="$address"
  done <"$work/out"
  exec 3<"$work/out"  # keep the pipe open so the service never writes into a closed one
  [[ -n "${role_address[web]:-}" ]] || { echo "the service did not start" >&2; exit 1; }
}

stop_demo_service() {
  [[ -n "${demo_service_pid:-}" ]] && kill "$demo_service_pid" 2>/dev/null && wait "$demo_service_pid" 2>/dev/null || true
  rm -rf "$work"
}
