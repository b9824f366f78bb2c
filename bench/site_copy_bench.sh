#!/usr/bin/env bash
# Site copy: the download engine against wget2 --mirror and httrack over a
# generated site (PAGES pages, default 20000) served by nginx on 127.0.0.1,
# 10 connections each. Prints pages per second and peak memory (max RSS).
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES=${PAGES:-20000}
CONN=${CONN:-10}
BIN=${BIN:-build/release/bench/site_copy_bench}
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
need=()
for p in wget2 httrack nginx; do command -v "$p" >/dev/null 2>&1 || [ -x /usr/sbin/$p ] || need+=("$p"); done
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get install -y "${need[@]}" >/dev/null
fi
[ -x "$BIN" ] || { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null; cmake --build build/release --target site_copy_bench; }

WORK=$(mktemp -d)
trap 'kill $(cat "$WORK/nginx.pid" 2>/dev/null) 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
echo "work: $WORK"
. bench/serve_site.sh
serve_site "$WORK" "$PAGES"
URL="http://127.0.0.1:$PORT/index.html"
TOTAL=$(find "$WORK/site" -type f | wc -l)

run() { # name, command...
  local name=$1; shift
  local out="$WORK/out-$name"; mkdir -p "$out"
  local start end rss
  start=$(date +%s.%N)
  ( cd "$out" && /usr/bin/time -v -o "$WORK/time-$name" "$@" >"$WORK/log-$name" 2>&1 ) || true
  end=$(date +%s.%N)
  rss=$(awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}' "$WORK/time-$name")
  local got; got=$(find "$out" -type f \( -name '*.html' -o -name '*.css' -o -name '*.png' \) | wc -l)
  printf '%-10s files=%-6s seconds=%-7.2f files/s=%-7.0f peak_rss=%s MB\n' "$name" "$got" \
    "$(echo "$end - $start" | bc)" "$(echo "$got / ($end - $start)" | bc -l)" "$((rss / 1024))"
}
echo "site: $TOTAL files at $URL, $CONN connections"
run quarrydex "$(realpath "$BIN")" "$URL" "$WORK/out-quarrydex" "$CONN"
run wget2 wget2 --mirror --no-robots --max-threads="$CONN" -q "$URL"
# httrack: no speed or connection-rate caps, robots off, only this site,
# and bounded in time (-E seconds).
run httrack httrack "$URL" -O "$WORK/out-httrack" --disable-security-limits -A1000000000 -c"$CONN" -%c1000 \
  -s0 -E600 -q -%v0 "-*" "+127.0.0.1:$PORT/*"
