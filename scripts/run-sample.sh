#!/usr/bin/env bash
# Copies the bundled sample site (res/sample-site/) the way a user would:
# installs the packages, builds quarrydex, serves the site with nginx on
# 127.0.0.1, writes a sample project, runs "quarrydex -D -E" on it (off
# screen when there is no display) and prints where the copy and its report are.
# QX_SKIP_INSTALL=1 skips the package install; QX_SAMPLE_DIR sets the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${QX_SAMPLE_BUILD:-build/sample}

if [ "${QX_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi

echo "== build"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target quarrydex quarrydex-mkproject -j "$(nproc)"

WORK=${QX_SAMPLE_DIR:-$(mktemp -d /tmp/quarrydex-sample.XXXXXX)}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

# nginx on a free port of 127.0.0.1, in the foreground of its own folder.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
NGX="$WORK/nginx"
mkdir -p "$NGX"
cat > "$NGX/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $NGX/nginx.pid;
error_log $NGX/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  types { text/html html htm; text/css css; image/svg+xml svg; }
  default_type application/octet-stream;
  client_body_temp_path $NGX/client_body;
  proxy_temp_path $NGX/proxy;
  fastcgi_temp_path $NGX/fastcgi;
  uwsgi_temp_path $NGX/uwsgi;
  scgi_temp_path $NGX/scgi;
  server {
    listen 127.0.0.1:$PORT;
    root $ROOT/res/sample-site;
  }
}
CONF
/usr/sbin/nginx -p "$NGX/" -c "$NGX/nginx.conf" &
NGINX_PID=$!
trap 'kill $NGINX_PID 2>/dev/null || true; wait $NGINX_PID 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$PORT/" >/dev/null && break
  sleep 0.1
done

echo "== project"
PROJECT="$WORK/sample.qxp"
"$BUILD/app/quarrydex-mkproject" --report --convert-after "$PROJECT" "http://127.0.0.1:$PORT/index.html" "$WORK/copy/" "Sample Site"

echo "== download (quarrydex -D -CONV -E)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
set +e
"$BUILD/app/quarrydex" -D -CONV -E "$PROJECT"
STATUS=$?
set -e

echo
echo "exit status: $STATUS"
echo "offline copy: $WORK/copy/"
find "$WORK/copy" -type f | sort | sed 's/^/  /'
REPORT=$(find "$WORK/copy" -name '*_Report.htm' 2>/dev/null | head -n 1)
echo "report:       ${REPORT:-(none: the project does not ask for one)}"
echo "log:          ${PROJECT%.qxp}.log"
exit "$STATUS"
