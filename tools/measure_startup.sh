#!/usr/bin/env bash
# Plays the embedded demo on a virtual display and reports the time from the
# program's start to its setup dialog, from "PLAY DEMO" (Return) to the first frame
# of the show, and the program's peak memory.
#   tools/measure_startup.sh [path to silverfathom]
# The program and the X server run on the cores SF_STARTUP_CORES names (default
# 0,1, two cores); the polling of this script runs on the others, so that it
# takes no time from the program. With no other cores nothing is pinned.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/release/shell/silverfathom}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$program"
fi
cores=${SF_STARTUP_CORES:-0,1}
count=$(nproc --all)
others=$(python3 -c 'import sys
mine = set()
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    mine.update(range(int(a), int(b or a) + 1))
print(",".join(str(c) for c in range(int(sys.argv[2])) if c not in mine))' "$cores" "$count")
pin=()
if [ -n "$others" ]; then
  pin=(taskset -c "$cores")
  taskset -pc "$others" $$ >/dev/null
  display=${DISPLAY#:}
  for server in $(pgrep -f "Xvfb :${display%%.*}( |$)" || true); do taskset -apc "$cores" "$server" >/dev/null; done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/silverfathom"
now_ms() { date +%s%3N; }
colours() { import -silent -window root png:- 2>/dev/null | identify -format '%k' - 2>/dev/null || echo 0; }

start=$(now_ms)
(cd "$work" && SF_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy exec "${pin[@]}" ./silverfathom 2>"$work/stderr.txt") &
pid=$!
dialog=""
for _ in $(seq 1 600); do
  dialog=$(xdotool search --onlyvisible --name '^SilverFathom$' 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
  sleep 0.02
done
[ -n "$dialog" ] || { echo "no setup dialog" >&2; kill "$pid"; exit 1; }
dialog_ms=$(( $(now_ms) - start ))
xdotool windowfocus "$dialog" 2>/dev/null || true
sleep 0.1
play=$(now_ms)
xdotool key Return
frame_ms=""
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  if [ -z "$(xdotool search --onlyvisible --name '^SilverFathom$' 2>/dev/null || true)" ] &&
     [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)" ] &&
     [ "$(colours)" -gt 1 ]; then
    frame_ms=$(( $(now_ms) - play ))
    break
  fi
  sleep 0.02
done
sleep 3
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo "?")
window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
[ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null || true
xdotool key Escape || true
wait "$pid" || true
echo "start to setup dialog:   ${dialog_ms} ms"
echo "PLAY DEMO to first frame: ${frame_ms:-none} ms"
echo "peak memory (VmHWM):      ${peak_kb} kB"
[ -n "$frame_ms" ]
