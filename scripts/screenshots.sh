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
#   07-projects.png      the Projects pane: folders, projects and their states
#   08-log.png           the Log File pane after a download
#   09-schedule.png      the Schedule dialog with entries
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

# Keys to the window (no window manager: the window takes the focus itself).
send_keys() {
  local w
  w=$(xdotool search --name '^Quarrydex' | head -n 1)
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  for k in "$@"; do xdotool key --window "$w" "$k"; sleep 0.3; done
}

write_profile projects
mkdir -p "$WORK/projects/data/_qx_pro"
printf '%s\r\n' '<ALL_PROJECTS name="All Projects"/>' '<FOLDER name="Archived sites"/>' \
  "<PROJECT name=\"Sample Site\" file=\"$WORK/sample.qxp\" status=\"2\"/>" \
  "<PROJECT name=\"Slow Site\" file=\"$WORK/slow.qxp\" status=\"3\"/>" '</FOLDER>' \
  '<FOLDER name="Weekly"/>' '<PROJECT name="News" file="/nowhere/news.qxp" status="5"/>' '</FOLDER>' \
  '<PROJECT name="Paused copy" file="/nowhere/paused.qxp" status="4"/>' '</ALL_PROJECTS>' \
  > "$WORK/projects/data/_qx_pro/_QXprojects.qxpl"
run_qx projects "$WORK/sample.qxp"
wait_window 3
shot 07-projects.png
stop_qx

write_profile log
run_qx log -D "$WORK/sample.qxp"
wait_window
for _ in $(seq 300); do
  ls "$WORK"/copy/*_Report.htm >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
# The Log File tab below the panes.
w=$(xdotool search --name '^Quarrydex' | head -n 1)
xdotool mousemove --window "$w" 184 763 click 1
sleep 1
shot 08-log.png
stop_qx

write_profile schedule
{
  echo "[Schedule]"; echo "ProjectQuant=3"
  echo "FieName01=$WORK/sample.qxp"; echo "Data01=$(( (1 << 16) | 2 ))"; echo "Time01=$(( (6 << 16) | (30 << 8) ))"; echo "Other01=0"
  echo "FieName02=$WORK/slow.qxp"; echo "Data02=6"; echo "Time02=0"; echo "Other02=256"
  echo "FieName03=$WORK/sample.qxp"; echo "Data03=5"; echo "Time03=$(( 2 << 16 ))"; echo "Other03=1"
} >> "$WORK/schedule/config/Brindlecove/Quarrydex_PRO.ini"
run_qx schedule
wait_window 3
# Edit menu: Schedule...
send_keys alt+e s
sleep 1.5
shot 09-schedule.png
stop_qx

echo "done: $OUT"
