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
python3 - "$WORK/site" "$PAGES" <<'PY'
import os, sys
root, pages = sys.argv[1], int(sys.argv[2])
folders = 20
per = pages // folders
os.makedirs(root, exist_ok=True)
open(os.path.join(root, "style.css"), "w").write("body{background:url(bg.png)}\n")
open(os.path.join(root, "bg.png"), "wb").write(b"b" * 300)
with open(os.path.join(root, "index.html"), "w") as f:
    f.write('<html><head><link rel="stylesheet" href="style.css"></head><body>\n')
    for d in range(folders):
        f.write('<a href="d%d/p0.html">d%d</a>\n' % (d, d))
    f.write("</body></html>\n")
for d in range(folders):
    fd = os.path.join(root, "d%d" % d)
    os.makedirs(fd, exist_ok=True)
    for i in range(per):
        links = "".join('<a href="p%d.html">n</a>\n' % ((i * 3 + k) % per) for k in range(1, 4))
        body = ('<html><head><title>p%d</title><link rel="stylesheet" href="../style.css"></head><body>\n'
                '%s<a href="../index.html">home</a>\n<p>%s</p></body></html>\n') % (i, links, "text " * 100)
        open(os.path.join(fd, "p%d.html" % i), "w").write(body)
PY
chmod -R a+rX "$WORK"
PORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
mkdir -p "$WORK/ng"
cat > "$WORK/nginx.conf" <<CONF
daemon on; worker_processes 2; pid $WORK/nginx.pid; error_log $WORK/ng/error.log;
events { worker_connections 1024; }
http { access_log off; default_type text/html; keepalive_requests 1000000;
  client_body_temp_path $WORK/ng/cb; proxy_temp_path $WORK/ng/p; fastcgi_temp_path $WORK/ng/f;
  uwsgi_temp_path $WORK/ng/u; scgi_temp_path $WORK/ng/s;
  types { text/html html; text/css css; image/png png; }
  server { listen 127.0.0.1:$PORT; root $WORK/site; } }
CONF
/usr/sbin/nginx -p "$WORK/ng" -c "$WORK/nginx.conf"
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
