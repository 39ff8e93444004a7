#!/usr/bin/env bash
# Measures the client in its real window, in a virtual display (Xvfb), against
# the demo comic service, as a user runs it. Each run starts the client in a
# fresh home and takes:
#   first frame   ms from starting the process to the first frame that shows
#                 the program's screen (the launch image)
#   idle CPU      % of one core used over 10 s at rest, after the start settled
#   RSS start     resident memory once the start settled (MB)
#   RSS import    resident memory after importing a 100-page ZIP comic, copied
#                 into the home's Documents/ and imported on the next
#                 activation (a tapped push through the control channel)
#   RSS warning   resident memory after a memory warning (Escape, via xdotool)
# and prints each figure's median over the runs.
#
# Usage: bench/window/measure-window.sh [BUILD_TREE]   (default: build/, the
#        one tree ./run and ./test share; build it first with ./run, or with
#        scripts/build.sh build RelWithDebInfo kolulumeta kolulumeta-service). RUNS=5 and SETTLE=4 (seconds after the
#        first frame before the start counts as settled) can be changed;
#        KEEP=1 keeps the work folder (the client's logs and homes).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
[[ "$build" == /* ]] || build="$root/$build"
runs="${RUNS:-5}"
settle="${SETTLE:-4}"
idle_seconds=10
client="$build/app/kolulumeta"
service="$build/service/kolulumeta-service"

for bin in "$client" "$service"; do
  [[ -x "$bin" ]] || { echo "missing $bin: build it first" >&2; exit 1; }
done
for tool in Xvfb xdotool cjpeg python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/klwin.XXXXXX)"
xvfb_pid="" service_pid="" client_pid=""
cleanup() {
  for pid in "$client_pid" "$service_pid" "$xvfb_pid"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [[ -n "${KEEP:-}" ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Waits up to $3 seconds for a line matching $2 in file $1; false on time-out.
wait_for_line() {
  local deadline=$((SECONDS + $3))
  until grep -q -- "$2" "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    kill -0 "$client_pid" 2>/dev/null || return 1
    sleep 0.02
  done
}

# ---- The comic: 100 JPEG pages of 1600 x 2400 in a ZIP ---------------------
echo "making the 100-page comic..." >&2
python3 - "$work/comic.zip" <<'PY'
import os, subprocess, sys, zipfile
archive = sys.argv[1]
w, h = 1600, 2400
with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as comic:
    for page in range(100):
        # Bands of grey ramps, with a panel of noise so each page compresses
        # like a drawn page rather than a flat one.
        patterns = [bytes(((x * (k + 3) + page * 7 + k * 29) & 0xFF) for x in range(w * 3)) for k in range(16)]
        start, n = w // 4 * 3, w * 3 // 2
        noise = os.urandom(n * (h // 3 + 1))
        rows = []
        for y in range(h):
            row = patterns[(y // 48 + page) % 16]
            if h // 3 <= y < 2 * h // 3:
                off = (y - h // 3) * n
                row = row[:start] + noise[off:off + n] + row[start + n:]
            rows.append(row)
        ppm = b"P6 %d %d 255\n" % (w, h) + b"".join(rows)
        jpeg = subprocess.run(["cjpeg", "-quality", "85"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
        comic.writestr("%03d.jpg" % page, jpeg)
PY
echo "comic: $(du -m "$work/comic.zip" | cut -f1) MB" >&2

# ---- The display and the service -------------------------------------------
Xvfb -displayfd 9 -screen 0 1024x1200x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

"$service" --data "$root/service/data" --cache "$build/service-cache" --settings-out "$work/settings.json" \
  >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 200); do [[ -s "$work/settings.json" ]] && break; sleep 0.05; done
[[ -s "$work/settings.json" ]] || { echo "the demo service did not start" >&2; exit 1; }

# ---- The runs --------------------------------------------------------------
: >"$work/first" ; : >"$work/idle" ; : >"$work/start" ; : >"$work/import" ; : >"$work/warning"
for run in $(seq "$runs"); do
  home="$work/home$run"
  log="$work/client$run.log"
  mkdir -p "$home/Documents"
  started=$EPOCHREALTIME
  "$client" --home "$home" --bundle "$root/resources" --settings "$work/settings.json" 2>"$log" &
  client_pid=$!
  if ! wait_for_line "$log" "first frame drawn at" 30; then
    echo "run $run: no frame drawn" >&2; cat "$log" >&2; exit 1
  fi
  drawn=$(sed -n 's/.*first frame drawn at \([0-9.]*\).*/\1/p' "$log" | head -n1)
  first_ms=$(awk -v a="$started" -v b="$drawn" 'BEGIN { printf "%.0f", (b - a) * 1000 }')

  sleep "$settle"
  start_rss=$(rss_mb "$client_pid")
  ticks0=$(cpu_ticks "$client_pid")
  sleep "$idle_seconds"
  ticks1=$(cpu_ticks "$client_pid")
  idle=$(awk -v t="$((ticks1 - ticks0))" -v hz="$(getconf CLK_TCK)" -v s="$idle_seconds" \
    'BEGIN { printf "%.1f", t / hz / s * 100 }')

  # The import runs on the next activation: a tapped push brings the client forward.
  cp "$work/comic.zip" "$home/Documents/comic.zip"
  "$client" --home "$home" --bundle "$root/resources" --push '{}' 2>>"$work/push.log"
  if ! wait_for_line "$log" "import: .* comic" 300; then
    echo "run $run: the import did not finish" >&2; tail -n 20 "$log" >&2; exit 1
  fi
  sleep 1
  import_rss=$(rss_mb "$client_pid")

  window=$(xdotool search --sync --limit 1 --name KoluLumeta)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" Escape
  if ! wait_for_line "$log" "memory warning" 10; then
    echo "run $run: the memory warning did not arrive" >&2; exit 1
  fi
  sleep 1
  warning_rss=$(rss_mb "$client_pid")

  kill "$client_pid"
  wait "$client_pid" 2>/dev/null || true
  client_pid=""
  printf 'run %d: first frame %s ms, idle CPU %s %%, RSS start %s MB, after import %s MB, after warning %s MB\n' \
    "$run" "$first_ms" "$idle" "$start_rss" "$import_rss" "$warning_rss" >&2
  echo "$first_ms" >>"$work/first"
  echo "$idle" >>"$work/idle"
  echo "$start_rss" >>"$work/start"
  echo "$import_rss" >>"$work/import"
  echo "$warning_rss" >>"$work/warning"
  [[ -n "${KEEP:-}" ]] || rm -rf "$home"
done

echo "medians of $runs runs:"
echo "  first drawn frame      $(median <"$work/first") ms"
echo "  idle CPU over ${idle_seconds} s      $(median <"$work/idle") % of a core"
echo "  RSS after start        $(median <"$work/start") MB"
echo "  RSS after import       $(median <"$work/import") MB"
echo "  RSS after mem warning  $(median <"$work/warning") MB"
