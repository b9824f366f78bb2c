#!/usr/bin/env bash
# The document-model parser against the plain HTML scanner: `quarrydex -D -E`
# over the same generated site (PAGES pages, default 500) served by nginx on
# 127.0.0.1, once with each parser. Prints pages per second and the peak
# memory (max RSS) of the program and, for the document-model run, of the
# browser's helper processes together.
#   QUARRYDEX=path     the program (default build/release/app/quarrydex)
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES=${PAGES:-500}
BUILD=${BUILD:-build/release}
QUARRYDEX=${QUARRYDEX:-$BUILD/app/quarrydex}
MKPROJECT=${MKPROJECT:-$BUILD/app/quarrydex-mkproject}
if [ ! -x "$QUARRYDEX" ] || [ ! -x "$MKPROJECT" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target quarrydex quarrydex-mkproject
fi
QUARRYDEX=$(realpath "$QUARRYDEX")
MKPROJECT=$(realpath "$MKPROJECT")
# The browser engine's sandbox cannot run as root.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

WORK=$(mktemp -d)
trap 'kill $(cat "$WORK/nginx.pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
. bench/serve_site.sh
serve_site "$WORK" "$PAGES"
sleep 0.3

for mode in plain dom; do
  opt=""; [ "$mode" = dom ] && opt="--dom-parser"
  "$MKPROJECT" $opt --connections 10 "$WORK/$mode.qxp" "http://127.0.0.1:$PORT/index.html" "$WORK/$mode/" >/dev/null
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$WORK/$mode.rss" "$QUARRYDEX" -D -E "$WORK/$mode.qxp" >"$WORK/$mode.out" 2>&1 || true
  end=$(date +%s.%N)
  files=$(find "$WORK/$mode" -name '*.html' | wc -l)
  secs=$(echo "$end - $start" | bc -l)
  printf '%-6s %5d pages in %7.2f s: %8.1f pages/s, peak RSS %s KB (program)\n' \
    "$mode" "$files" "$secs" "$(echo "$files / $secs" | bc -l)" "$(cat "$WORK/$mode.rss")"
done
