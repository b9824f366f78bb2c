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
#   07-info-wide.png     Download Info during a run, wide arrangement
#   08-info-narrow.png   Download Info during a run in a narrow window
#   09-info-dark.png     Download Info during a run, dark theme
#   10-info-scale-200.png Download Info during a run at 200 % scale
#   11-info-ended.png    Download Info after the run (rows emptied)
#   12-contents-downloading.png  the Contents pane while the tree grows
#   13-contents-downloaded.png   the Contents pane after the download
#   14-contents-site-map.png     the same tree in the site-map view
#   15-contents-menu.png         the tree's context menu
#   16-browser-copy.png  the Browser tab showing the saved start page
#   16-browser-copy-link.png  the saved page a link of the start page opens
#   16-browser-report.png the download report in the Browser tab
#   17-browser-error.png the offline error page of an address not in the copy
#   18-browser-find.png  the find bar over the saved page, zoomed in
#   19-projects.png      the Projects pane: folders, projects and their states
#   20-log.png           the Log File pane after a download
#   21-schedule.png      the Schedule dialog with entries
#   22-wizard-*.png      the new-project wizard's pages (File > New)
#   23-settings-*.png    the Project Settings pages and the Advanced tabs
#   31-german*.png       the window and its File menu in German
#   31-first-start-language.png  the language dialog of the first start
#   32-<en|de>-*.png     English and German at the window's first size
#                        (1066 x 666): Download Info during a run (with the
#                        ribbon, and at 200 %), Project Settings, Program
#                        Options, About
#   33-ribbon-*.png      the ribbon: Home, Download, Advanced, the main menu,
#                        a narrow window with collapsed panels
#   34-options-*.png     the Program Options pages and the Proxy Server tab;
#                        with the Slate skin the page list and the tabs
#   36-about*.png        the About box (its logo), also in the dark theme
#   37-customize.png     View > Customize: the toolbar's buttons
#   34-connwiz-*.png     the connection wizard of the first start
#   40-* to 45-*.png     under a window manager (openbox), which places and
#                        focuses the dialogs:
#   40-toolbar-slate.png the classic window in the Slate skin: its toolbar
#                        (disabled pictures embossed) and the File menu
#   41-settings-slate.png Project Settings in the Slate skin
#   42-node-properties.png Node Properties of a project (Projects pane)
#   43-import-profile.png the choice of Firefox profile, then
#   43-import.png        the Import dialog with that profile's bookmarks
#   44-browser-warning.png the warning when the built-in browser is off
#   45-ribbon-key-tips.png the ribbon's key tips (Alt pressed and let go)
#   36-first-hour-*.png  a fresh account without ~/Documents, ribbon window:
#                        the wizard walked with Enter alone (its Finish page),
#                        the save dialog in the documents folder it made,
#                        the copy downloaded and saved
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
# -noreset: a program starting while the last one quits would find the
# server in its reset and fail to connect.
Xvfb "$DISP" -screen 0 1280x800x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=$DISP
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# The browser engine's sandbox cannot run as root.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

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
    echo "[Desktop]"; echo "Left=0"; echo "Top=0"; echo "Right=${4:-1280}"; echo "Bottom=800"
    echo "[Options]"; echo "FirstRun=0"; echo "ShowTips=0"; echo "SkinType=${2:-5}"
    echo "SkinStyle=${3:-2}"
    echo "UseRibbonUI=0"
    echo "ShowWelcome=0"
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

# Download Info states: each run copies the slow site into its own folder.
info_run() {
  local name=$1; shift
  "$MK" --connections 10 "$WORK/$name.qxp" "http://127.0.0.1:$SLOW_PORT/index.html" "$WORK/$name-copy/" "Sample Site" >/dev/null
  run_qx "$name" "$@" -D "$WORK/$name.qxp"
  # A few seconds of the run, so the plot and the clocks have moved.
  wait_window 6
}
write_profile info-wide
info_run info-wide
shot 07-info-wide.png
stop_qx

write_profile info-narrow 5 2 760
info_run info-narrow
shot 08-info-narrow.png
stop_qx

write_profile info-dark 5 1
info_run info-dark
shot 09-info-dark.png
stop_qx

write_profile info-scale
QT_SCALE_FACTOR=2 info_run info-scale
shot 10-info-scale-200.png
stop_qx

write_profile info-ended
"$MK" --report --connections 10 "$WORK/info-ended.qxp" "http://127.0.0.1:$PORT/index.html" "$WORK/info-ended-copy/" "Sample Site" >/dev/null
run_qx info-ended -D "$WORK/info-ended.qxp"
wait_window
for _ in $(seq 300); do
  ls "$WORK"/info-ended-copy/*_Report.htm >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5
shot 11-info-ended.png
stop_qx

# The Contents pane: its tab below the panes, its toolbar's Show Map, a row.
CONTENTS_TAB="110 763"
write_profile contents
QX_SCREENSHOT_TREE_MENU="$WORK/tree-row" run_qx contents -D "$WORK/slow.qxp"
wait_window 2
xdotool mousemove $CONTENTS_TAB click 1
sleep 2
shot 12-contents-downloading.png
for _ in $(seq 600); do
  ls "$WORK"/slow-copy/*_Report.htm >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5
shot 13-contents-downloaded.png
xdotool mousemove 40 92 click 1
sleep 1.5
shot 14-contents-site-map.png
# The program tells where a node row lies (QX_SCREENSHOT_TREE_MENU).
rm -f "$WORK/tree-row"
kill -USR1 "$QX_PID"
for _ in $(seq 50); do [ -s "$WORK/tree-row" ] && break; sleep 0.1; done
read -r ROW_X ROW_Y < "$WORK/tree-row"
# The row is selected first, then its menu opened.
xdotool mousemove "$ROW_X" "$ROW_Y" click 1
sleep 2
xdotool click 3
sleep 1
shot 15-contents-menu.png
stop_qx

# The Browser tab, driven through its address box (the window fills the
# screen, so the box lies at a fixed place).
go_to() {
  xdotool mousemove 700 104 click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
  sleep "${2:-3}"
}
write_profile browser
run_qx browser "$WORK/slow.qxp"
wait_window
xdotool mousemove 370 72 click 1
sleep 0.5
# The engine's first page takes a while to come up.
go_to "$(ls "$WORK"/slow-copy/*/index.html 2>/dev/null | head -1 || echo "$WORK/slow-copy/index.html")" 6
go_to "$(ls "$WORK"/slow-copy/*/index.html 2>/dev/null | head -1 || echo "$WORK/slow-copy/index.html")"
shot 16-browser-copy.png
# A link of the copy followed by keyboard: the next saved page.
xdotool mousemove 900 600 click 1
sleep 0.3
xdotool key Tab
sleep 0.3
xdotool key Return
sleep 2
shot 16-browser-copy-link.png
# The download report, its logo loaded beside it.
go_to "$(ls "$WORK"/slow-copy/_QXReport/*_Report.htm 2>/dev/null | head -1 || echo "$WORK/slow-copy/_QXReport/")"
shot 16-browser-report.png
go_to "http://localhost/_qxerror/127.0.0.1:$SLOW_PORT/not-in-the-copy.html"
shot 17-browser-error.png
go_to "$(ls "$WORK"/slow-copy/*/index.html 2>/dev/null | head -1 || echo "$WORK/slow-copy/index.html")"
xdotool key --clearmodifiers ctrl+alt+z
xdotool key --clearmodifiers ctrl+f
sleep 0.5
xdotool type --delay 5 "Sample"
xdotool key Return
sleep 1
shot 18-browser-find.png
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
shot 19-projects.png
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
shot 20-log.png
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
shot 21-schedule.png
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
  shot "22-wizard-$page.png"
  xdotool key alt+n
  sleep 0.7
done
stop_qx

# Opens Project Settings: "P" in the Project menu.
open_settings() {
  focus_qx
  xdotool key alt+p
  sleep 0.5
  xdotool key p
  sleep 1.5
  focus_qx "Project Settings"
}
# Project Settings: "P" in the Project menu; the page list has the focus,
# Down shows the next page; the Advanced tabs follow Ctrl+Tab once the
# focus is inside them.
write_profile settings
run_qx settings "$WORK/sample.qxp"
wait_window
open_settings
for page in 1-general 2-download 3-contents 4-advanced; do
  shot "23-settings-$page.png"
  xdotool key Down
  sleep 0.7
done
shot 23-settings-5-pro.png
xdotool key Up
sleep 0.5
xdotool key Tab
for tab in file-filters url-filters other privacy; do
  xdotool key ctrl+Tab
  sleep 0.7
  shot "23-settings-4-$tab.png"
done
stop_qx

# A second language: the German file beside the program, chosen in the
# profile (File menu opened with its German key); then the first start's
# language dialog.
write_profile german
printf 'UseLngFile=1\nLngFile=German.qlg\n' >> "$WORK/german/config/Brindlecove/Quarrydex_PRO.ini"
run_qx german "$WORK/sample.qxp"
wait_window
shot 31-german.png
focus_qx
xdotool key alt+d
sleep 0.7
shot 31-german-menu.png
stop_qx

# English and German side by side at the first size: $1 "en" or "de".
first_size_profile() {
  write_profile "$1-$2"
  local ini="$WORK/$1-$2/config/Brindlecove/Quarrydex_PRO.ini"
  sed -i 's/^Right=.*/Right=1066/; s/^Bottom=.*/Bottom=666/' "$ini"
  [ "$1" = de ] && printf 'UseLngFile=1\nLngFile=German.qlg\n' >> "$ini"
  return 0
}
for lang in en de; do
  first_size_profile $lang info
  info_run $lang-info
  shot "32-$lang-info.png"
  stop_qx
  # The ribbon (a fresh profile's bar) leaves the tab lower.
  first_size_profile $lang info-ribbon
  sed -i 's/^UseRibbonUI=0$/UseRibbonUI=1/' "$WORK/$lang-info-ribbon/config/Brindlecove/Quarrydex_PRO.ini"
  info_run $lang-info-ribbon
  shot "32-$lang-info-ribbon.png"
  stop_qx
  first_size_profile $lang info-scale
  QT_SCALE_FACTOR=2 info_run $lang-info-scale
  shot "32-$lang-info-scale-200.png"
  stop_qx
  # Project Settings: P in the Project menu (the same keys in German).
  first_size_profile $lang settings
  run_qx $lang-settings "$WORK/sample.qxp"
  wait_window
  focus_qx
  xdotool key alt+p
  sleep 0.5
  xdotool key p
  sleep 1.5
  shot "32-$lang-settings.png"
  xdotool key Escape
  sleep 0.5
  # Program Options: O in the Edit menu ("Bearbeiten" in German).
  focus_qx
  if [ $lang = de ]; then xdotool key alt+b; else xdotool key alt+e; fi
  sleep 0.5
  xdotool key o
  sleep 1.5
  shot "32-$lang-options.png"
  xdotool key Escape
  sleep 0.5
  # About: the last item of the Help menu ("Hilfe").
  focus_qx
  xdotool key alt+h
  sleep 0.5
  xdotool key Up Return
  sleep 1.5
  shot "32-$lang-about.png"
  xdotool key Escape
  stop_qx
done

write_profile first
sed -i 's/^FirstRun=0$/FirstRun=1/' "$WORK/first/config/Brindlecove/Quarrydex_PRO.ini"
run_qx first
wait_window 2.5
shot 31-first-start-language.png
stop_qx

# The ribbon interface (the states above show the classic menus).
ribbon_profile() {
  write_profile "$@"
  sed -i 's/^UseRibbonUI=0$/UseRibbonUI=1/' "$WORK/$1/config/Brindlecove/Quarrydex_PRO.ini"
}
ribbon_profile ribbon
run_qx ribbon "$WORK/sample.qxp"
wait_window 2
shot 33-ribbon-home.png
focus_qx
xdotool key alt+d
sleep 0.7
shot 33-ribbon-download.png
xdotool key alt+a
sleep 0.7
shot 33-ribbon-advanced.png
# The application button in the top left corner opens the main menu.
xdotool mousemove 24 24 click 1
sleep 1
shot 33-ribbon-main-menu.png
stop_qx

ribbon_profile ribbon-narrow 5 2 700
run_qx ribbon-narrow "$WORK/sample.qxp"
wait_window 2
shot 33-ribbon-narrow.png
stop_qx

# Skins: the shipped skin files (SkinType 0) during a run, so the Download
# Info view, the plot and the bars show their colours and pictures.
for skin in Slate Meadow; do
  name=skin-$(echo "$skin" | tr 'A-Z' 'a-z')
  write_profile "$name" 0
  { echo "UseSkinFile=1"; echo "SkinFile=$skin.qsk"; } >> "$WORK/$name/config/Brindlecove/Quarrydex_PRO.ini"
  info_run "$name"
  shot "32-$name.png"
  stop_qx
done

# Program Options: "O" in the Edit menu; the page list has the focus, Down
# shows the next page; the Proxy Server tab follows Ctrl+Tab.
# Opens Program Options in the profile $1 (written before).
open_options() {
  run_qx "$1"
  wait_window
  focus_qx
  xdotool key alt+e
  sleep 0.5
  xdotool key o
  sleep 1.5
  focus_qx "Quarrydex Options"
}
write_profile options
open_options options
for page in 1-general 2-connection 3-language 4-theme 5-skins 6-advanced 7-pro; do
  shot "34-options-$page.png"
  xdotool key Down
  sleep 0.7
done
xdotool key Home
sleep 0.3
xdotool key Down
sleep 0.5
xdotool key Tab
xdotool key ctrl+Tab
sleep 0.7
shot 34-options-2-proxy.png
stop_qx

# The same dialog in the Slate skin: the page list and the Connection tabs
# take the skin's dialog colours.
write_profile options-slate 0
{ echo "UseSkinFile=1"; echo "SkinFile=Slate.qsk"; } >> "$WORK/options-slate/config/Brindlecove/Quarrydex_PRO.ini"
open_options options-slate
xdotool key Down
sleep 0.7
shot 34-options-slate-connection.png
xdotool key Down Down Down
sleep 0.7
shot 34-options-slate-skins.png
stop_qx

# The About box from the Help menu ("A"), light and dark.
for about in about:5:2 about-dark:5:1; do
  IFS=: read -r name type style <<<"$about"
  write_profile "$name" "$type" "$style"
  run_qx "$name"
  wait_window
  focus_qx
  xdotool key alt+h
  sleep 0.5
  xdotool key a
  sleep 1.5
  shot "36-$name.png"
  stop_qx
done

write_profile customize
run_qx customize
wait_window
focus_qx
xdotool key alt+v
sleep 0.5
xdotool key z
sleep 1.5
shot 37-customize.png
stop_qx

# The connection wizard shows on the first start (no proxy in the
# environment: the direct road passes the proxy page).
write_profile connwiz
sed -i 's/^FirstRun=0/FirstRun=1/' "$WORK/connwiz/config/Brindlecove/Quarrydex_PRO.ini"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
run_qx connwiz
wait_window 2.5
# The first start's language dialog comes first: keep English.
xdotool key Return
sleep 1.5
focus_qx "Welcome"
shot 34-connwiz-1-kind.png
xdotool key alt+d
xdotool key alt+n
sleep 0.7
shot 34-connwiz-2-proxy.png
xdotool key alt+n
sleep 0.7
shot 34-connwiz-3-finish.png
xdotool key Escape
stop_qx

# Updates and help: the welcome page at start, the tip of the day at start,
# and the New Version dialog from the update check against a local HTTPS
# server (a self-signed certificate made here, trusted through UpdateCaFile).
#   35-welcome.png  35-tip.png  35-new-version.png
write_profile welcome
sed -i 's/^ShowWelcome=0$/ShowWelcome=1/' "$WORK/welcome/config/Brindlecove/Quarrydex_PRO.ini"
run_qx welcome
wait_window 10
shot 35-welcome.png
stop_qx

write_profile tip
sed -i 's/^ShowTips=0$/ShowTips=1/' "$WORK/tip/config/Brindlecove/Quarrydex_PRO.ini"
run_qx tip
wait_window 3
shot 35-tip.png
stop_qx

UPD="$WORK/update"
mkdir -p "$UPD/www"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -keyout "$UPD/key.pem" -out "$UPD/cert.pem" -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 2>/dev/null
printf '%s' '<?xml version="1.0"?><qx><product version="7.2"><features>Faster copies of large sites\nNew skins\nHelp pages for every dialog</features><download url="https://www.brindlecove.example/download/"/></product></qx>' > "$UPD/www/qx_pro_version.xml"
UPD_PORT=$(free_port)
cat > "$UPD/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $UPD/nginx.pid;
error_log $UPD/error.log warn;
events { worker_connections 16; }
http {
  access_log off;
  client_body_temp_path $UPD/client_body;
  proxy_temp_path $UPD/proxy;
  fastcgi_temp_path $UPD/fastcgi;
  uwsgi_temp_path $UPD/uwsgi;
  scgi_temp_path $UPD/scgi;
  server {
    listen 127.0.0.1:$UPD_PORT ssl;
    ssl_certificate $UPD/cert.pem;
    ssl_certificate_key $UPD/key.pem;
    root $UPD/www;
  }
}
CONF
/usr/sbin/nginx -p "$UPD/" -c "$UPD/nginx.conf" &
PIDS+=($!)
for _ in $(seq 50); do
  curl -fs --cacert "$UPD/cert.pem" "https://127.0.0.1:$UPD_PORT/qx_pro_version.xml" >/dev/null && break
  sleep 0.1
done
write_profile newver
{
  echo "CheckUpdates=1"; echo "CheckInterval=0"
  echo "UpdateUrl=https://127.0.0.1:$UPD_PORT/"; echo "UpdateCaFile=$UPD/cert.pem"
} >> "$WORK/newver/config/Brindlecove/Quarrydex_PRO.ini"
run_qx newver "$WORK/sample.qxp"
wait_window 5
shot 35-new-version.png
stop_qx

# The first hour on a fresh account: HOME has no Documents folder; the
# wizard goes on with Enter alone and saves where the program proposes.
write_profile firsthour 5 2
sed -i 's/^UseRibbonUI=0$/UseRibbonUI=1/' "$WORK/firsthour/config/Brindlecove/Quarrydex_PRO.ini"
mkdir -p "$WORK/firsthour/home"
HOME="$WORK/firsthour/home" run_qx firsthour
wait_window
focus_qx
xdotool key ctrl+n
sleep 1.5
focus_qx "Create a New"
for page in welcome kind title method address login folder options; do
  case $page in
    title) xdotool key ctrl+a; xdotool type --delay 20 "Site Manual" ;;
    address) xdotool key ctrl+a; xdotool type --delay 20 "http://127.0.0.1:$PORT/index.html" ;;
  esac
  sleep 0.3
  xdotool key Return
  sleep 0.6
done
shot 36-first-hour-wizard-finish.png
xdotool key Return
sleep 1.5
shot 36-first-hour-save.png
focus_qx "Save Project"
xdotool key Return
sleep 1
focus_qx
xdotool key ctrl+s
sleep 3
shot 36-first-hour-saved.png
ls "$WORK/firsthour/home/Documents"
stop_qx

# The states below run under a window manager: it gives dialogs their
# place and the keyboard focus.
if ! command -v openbox >/dev/null; then
  echo "openbox is missing: 40-45 left out" >&2
  echo "done: $OUT"
  exit 0
fi
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
sleep 1
# The window manager keeps the main window at the top left of the screen
# and centres dialogs on it, so the places clicked below are fixed.

# The toolbar and the File menu in the Slate skin.
write_profile wm-slate 0
{ echo "UseSkinFile=1"; echo "SkinFile=Slate.qsk"; } >> "$WORK/wm-slate/config/Brindlecove/Quarrydex_PRO.ini"
run_qx wm-slate "$WORK/sample.qxp"
wait_window 2
focus_qx
xdotool key alt+f
sleep 1
shot 40-toolbar-slate.png
xdotool key Escape
sleep 0.3
# Project Settings; Down twice to Contents.
open_settings
xdotool key Down Down
sleep 0.7
shot 41-settings-slate.png
stop_qx

# Node Properties: the open project's row in the Projects pane, its
# context menu's last entry.
write_profile wm-projects
mkdir -p "$WORK/wm-projects/data/_qx_pro"
printf '%s\r\n' '<ALL_PROJECTS name="All Projects"/>' \
  "<PROJECT name=\"Sample Site\" file=\"$WORK/sample.qxp\" status=\"2\"/>" '</ALL_PROJECTS>' \
  > "$WORK/wm-projects/data/_qx_pro/_QXprojects.qxpl"
run_qx wm-projects "$WORK/sample.qxp"
wait_window 3
xdotool mousemove 106 154 click 3
sleep 0.7
xdotool key Up Return
sleep 1.5
shot 42-node-properties.png
stop_qx

# Import: two Firefox profiles in a home of their own; the General page's
# ">>" button opens the import menu, its Netscape entry asks for the profile.
IMP_HOME="$WORK/wm-import/home"
for prof in main work; do
  mkdir -p "$IMP_HOME/.mozilla/firefox/$prof"
  sqlite3 "$IMP_HOME/.mozilla/firefox/$prof/places.sqlite" <<SQL
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,
  parent INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT);
INSERT INTO moz_places VALUES (1, 'http://127.0.0.1:$PORT/index.html', 'Sample Site'),
  (2, 'https://www.example.org/', 'Example'), (3, 'https://news.example/', 'News');
INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),
  (2, 2, NULL, 1, 0, 'menu', 'menu________'), (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'),
  (7, 2, NULL, 2, 0, 'Sites of $prof', 'aaaaaaaaaaa1'), (8, 1, 1, 7, 0, 'Sample Site', 'aaaaaaaaaaa2'),
  (9, 1, 2, 7, 1, 'Example', 'aaaaaaaaaaa3'), (10, 1, 3, 3, 0, 'News', 'aaaaaaaaaaa4');
SQL
done
printf '[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=main\nIsRelative=1\nPath=main\nDefault=1\n\n[Profile1]\nName=work\nIsRelative=1\nPath=work\n' \
  > "$IMP_HOME/.mozilla/firefox/profiles.ini"
write_profile wm-import
HOME="$IMP_HOME" run_qx wm-import "$WORK/sample.qxp"
wait_window 2
open_settings
# The ">>" button right of the address; in its menu the first entry that
# applies is Netscape Bookmarks (there are no Chromium bookmarks).
xdotool mousemove 891 296 click 1
sleep 0.7
xdotool key Down Return
sleep 1.5
shot 43-import-profile.png
# The second profile; its menu folder opened and a bookmark chosen.
xdotool key Down Return
sleep 1.5
xdotool key Right Down Right Down
sleep 0.5
shot 43-import.png
xdotool key Escape
stop_qx

# The built-in browser switched off: the warning at start.
write_profile wm-nobrowser
QX_NO_BROWSER=1 run_qx wm-nobrowser
wait_window 2
shot 44-browser-warning.png
xdotool key Escape
stop_qx

# The ribbon's key tips: Alt pressed and let go.
ribbon_profile wm-ribbon
run_qx wm-ribbon "$WORK/sample.qxp"
wait_window 2
focus_qx
xdotool key alt
sleep 0.7
shot 45-ribbon-key-tips.png
stop_qx

echo "done: $OUT"
