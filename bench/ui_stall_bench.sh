#!/usr/bin/env bash
# The UI event loop during a copy of the generated site (PAGES pages, default
# 20000) over CONN connections (default 10) with the main window shown under
# Xvfb: prints the longest gap between 5 ms timer ticks on the UI thread.
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES=${PAGES:-20000}
CONN=${CONN:-10}
BUILD=${BUILD:-build/release}
BIN="$BUILD/bench/ui_stall_bench"
if [ ! -x "$BIN" ]; then
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target ui_stall_bench -j 4
fi
WORK=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; kill $(cat "$WORK/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$WORK"' EXIT
. bench/serve_site.sh
serve_site "$WORK" "$PAGES"
DISP=:$((200 + RANDOM % 100))
Xvfb "$DISP" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
export XDG_CONFIG_HOME="$WORK/cfg" XDG_DATA_HOME="$WORK/data"
# The web view's sandbox refuses to start as root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
# Not a first start, no tip of the day: no window waits for a user.
mkdir -p "$WORK/cfg/Brindlecove"
printf '[Options]\nFirstRun=0\nShowTips=0\n' > "$WORK/cfg/Brindlecove/Quarrydex_PRO.ini"
DISPLAY=$DISP "$BIN" "http://127.0.0.1:$PORT/index.html" "$WORK/out" "$CONN"
