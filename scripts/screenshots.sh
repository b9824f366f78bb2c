#!/usr/bin/env bash
# Builds quarrydex, runs it under Xvfb on the bundled sample site (nginx on
# 127.0.0.1 serving res/sample-site/) and writes PNGs of the main window's
# states to build/screenshots/:
#   01-empty.png         no project
#   02-project-open.png  the sample project opened
#   03-downloading.png   during a download (the server sends slowly)
#   04-downloaded.png    after the download
#   05-dark.png          the project in the dark theme
#   06-scale-200.png     the project at 200 % scale
#   07-wizard-*.png      the new-project wizard's pages (File > New)
#   08-settings-*.png    the Project Settings pages and the Advanced tabs
# QX_SKIP_INSTALL=1 skips the package install. Later GUI steps add states.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${QX_SCREENSHOT_BUILD:-build/screens}
OUT="$ROOT/build/screenshots"

if [ "${QX_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi

echo "== build"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" --target quarrydex quarrydex-mkproject -j 4

WORK=$(mktemp -d /tmp/quarrydex-screens.XXXXXX)
mkdir -p "$OUT"
rm -f "$OUT"/*.png

PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# nginx on 127.0.0.1; $1 folder, $2 port, $3 bytes per second (0: no limit).
start_nginx() {
  local ngx=$1 port=$2 rate=$3
  mkdir -p "$ngx"
  cat > "$ngx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $ngx/nginx.pid;
error_log $ngx/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  types { text/html html htm; text/css css; image/svg+xml svg; }
  default_type application/octet-stream;
  client_body_temp_path $ngx/client_body;
  proxy_temp_path $ngx/proxy;
  fastcgi_temp_path $ngx/fastcgi;
  uwsgi_temp_path $ngx/uwsgi;
  scgi_temp_path $ngx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $ROOT/res/sample-site;
    limit_rate $rate;
  }
}
CONF
  /usr/sbin/nginx -p "$ngx/" -c "$ngx/nginx.conf" &
  PIDS+=($!)
  for _ in $(seq 50); do
    curl -fs "http://127.0.0.1:$port/style.css" >/dev/null && return 0
    sleep 0.1
  done
  echo "nginx did not start" >&2
  return 1
}

# A display of our own.
DISP=:$((90 + RANDOM % 100))
Xvfb "$DISP" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=$DISP
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

PORT=$(free_port)
SLOW_PORT=$(free_port)
start_nginx "$WORK/nginx" "$PORT" 0
start_nginx "$WORK/nginx-slow" "$SLOW_PORT" 40

MK="$BUILD/app/quarrydex-mkproject"
QX="$BUILD/app/quarrydex"
"$MK" --report "$WORK/sample.qxp" "http://127.0.0.1:$PORT/index.html" "$WORK/copy/" "Sample Site" >/dev/null
"$MK" --report "$WORK/slow.qxp" "http://127.0.0.1:$SLOW_PORT/index.html" "$WORK/slow-copy/" "Sample Site" >/dev/null

shot() {
  import -window root "$OUT/$1"
  echo "  $OUT/$1"
}

# Runs quarrydex with a fresh profile; $1 profile name, the rest arguments.
QX_PID=
run_qx() {
  local name=$1; shift
  export XDG_CONFIG_HOME="$WORK/$name/config" XDG_DATA_HOME="$WORK/$name/data"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  "$QX" "$@" >"$WORK/$name.out" 2>&1 &
  QX_PID=$!
  PIDS+=("$QX_PID")
}
stop_qx() {
  kill "$QX_PID" 2>/dev/null || true
  wait "$QX_PID" 2>/dev/null || true
}
# Waits until the window is mapped and has settled.
wait_window() {
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Quarrydex' && break
    sleep 0.1
  done
  sleep "${1:-1.5}"
}
# Profile that places the window over the whole screen.
write_profile() {
  mkdir -p "$WORK/$1/config/Brindlecove"
  {
    echo "[Desktop]"; echo "Left=0"; echo "Top=0"; echo "Right=1280"; echo "Bottom=800"
    echo "[Options]"; echo "FirstRun=0"; echo "ShowTips=0"; echo "SkinType=${2:-5}"
    echo "SkinStyle=${3:-2}"
  } > "$WORK/$1/config/Brindlecove/Quarrydex_PRO.ini"
}

echo "== screenshots"
write_profile empty
run_qx empty
wait_window
shot 01-empty.png
stop_qx

write_profile open
run_qx open "$WORK/sample.qxp"
wait_window
shot 02-project-open.png
stop_qx

write_profile slow
run_qx slow -D "$WORK/slow.qxp"
wait_window 3
shot 03-downloading.png
# The run has ended when its report is written.
for _ in $(seq 600); do
  ls "$WORK"/slow-copy/*_Report.htm >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5
shot 04-downloaded.png
stop_qx

write_profile dark 5 1
run_qx dark "$WORK/sample.qxp"
wait_window
shot 05-dark.png
stop_qx

write_profile scale
QT_SCALE_FACTOR=2 run_qx scale "$WORK/sample.qxp"
wait_window
shot 06-scale-200.png
stop_qx

# There is no window manager: the window that takes the keys is focused
# by hand. $1: the start of its title.
focus_qx() {
  local w
  w=$(xdotool search --onlyvisible --name "^${1:-Quarrydex}" | head -n 1)
  [ -n "$w" ] && xdotool windowfocus --sync "$w" 2>/dev/null || true
  sleep 0.2
}

# The wizard: Ctrl+N opens it; Alt+N moves to the next page.
write_profile wizard
run_qx wizard
wait_window
focus_qx
xdotool key ctrl+n
sleep 1.5
focus_qx "Create a New"
for page in 00-welcome 01-kind 02-title 03-method 04-address 05-login 06-folder 07-options 08-finish; do
  case $page in
    02-title) xdotool type --delay 20 "Sample Site" ;;
    04-address) xdotool type --delay 20 "http://127.0.0.1:$PORT/index.html" ;;
  esac
  sleep 0.5
  shot "07-wizard-$page.png"
  xdotool key alt+n
  sleep 0.7
done
stop_qx

# Project Settings: "P" in the Project menu; the page list has the focus,
# Down shows the next page; the Advanced tabs follow Ctrl+Tab once the
# focus is inside them.
write_profile settings
run_qx settings "$WORK/sample.qxp"
wait_window
focus_qx
xdotool key alt+p
sleep 0.5
xdotool key p
sleep 1.5
focus_qx "Project Settings"
for page in 1-general 2-download 3-contents 4-advanced; do
  shot "08-settings-$page.png"
  xdotool key Down
  sleep 0.7
done
shot 08-settings-5-pro.png
xdotool key Up
sleep 0.5
xdotool key Tab
for tab in file-filters url-filters other privacy; do
  xdotool key ctrl+Tab
  sleep 0.7
  shot "08-settings-4-$tab.png"
done
stop_qx

echo "done: $OUT"
