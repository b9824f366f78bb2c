#!/usr/bin/env bash
# A site copied over FTP: `quarrydex -D -E` on a project file, off screen,
# against `wget --mirror` (wget2 has no FTP; wget uses one connection and
# passive mode, quarrydex CONN connections in active mode). The server runs
# in a network namespace of its own behind a veth pair, so that its
# connections do not share the client's port tables as on loopback; it
# keeps at most 4,096 connections in TIME-WAIT, so that the ports its
# active-mode data connections use do not run out between runs. Each round
# copies the site with each program, the order alternating; the table gives
# medians of files per second, the ratio, peak memory and CPU seconds.
#   PAGES=20000        pages of the generated site (make_site.py)
#   SITE_ARGS="..."    its shape options (default below: 100 pages a folder,
#                      8 links a page, half of them to other folders, a
#                      picture on each page)
#   ROUNDS=3           rounds (A B A B ...)
#   CONN=10            quarrydex's connections
#   DELAY=ms           the server answers each command that late
#                      (bench/delay_ftp.py instead of vsftpd)
#   CPUS=6,7           pins the clients to these cores (taskset -c)
#   QUARRYDEX=path     the program (default build/release/app/quarrydex)
#   BASELINE=path      also runs this second quarrydex (an earlier build)
# Needs root (network namespace), vsftpd, python3-pyftpdlib and wget.
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES=${PAGES:-20000}
SITE_ARGS=${SITE_ARGS:-"--per-folder 100 --links 8 --cross 0.5 --forms rel,up --images 1 --image-bytes 5000"}
ROUNDS=${ROUNDS:-3}
CONN=${CONN:-10}
BUILD=${BUILD:-build/release}
QUARRYDEX=${QUARRYDEX:-$BUILD/app/quarrydex}
MKPROJECT=${MKPROJECT:-$BUILD/app/quarrydex-mkproject}
CPUS=${CPUS:-}
[ "$(id -u)" -eq 0 ] || { echo "ftp_copy_bench.sh needs root (a network namespace)" >&2; exit 1; }
WORK=$(mktemp -d /tmp/qx-ftp-bench.XXXXXX)
NS=qxftp$$
VC=qxc$$ VS=qxs$$
HOST=10.213.$((RANDOM % 200 + 1)).2
CLIENT=${HOST%.2}.1
cleanup() {
  ip netns pids "$NS" 2>/dev/null | xargs -r kill 2>/dev/null || true
  ip link del "$VC" 2>/dev/null || true
  ip netns del "$NS" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

ip netns add "$NS"
ip link add "$VC" type veth peer name "$VS"
ip link set "$VS" netns "$NS"
ip addr add "$CLIENT/24" dev "$VC"
ip link set "$VC" up
ip netns exec "$NS" ip addr add "$HOST/24" dev "$VS"
ip netns exec "$NS" ip link set "$VS" up
ip netns exec "$NS" ip link set lo up
ip netns exec "$NS" sysctl -q -w net.ipv4.tcp_max_tw_buckets=4096 net.ipv4.ip_local_port_range="1024 65000"

# shellcheck disable=SC2086
python3 bench/make_site.py "$WORK/site" "$PAGES" $SITE_ARGS > /dev/null
chmod -R a+rX "$WORK"
FILES=$(find "$WORK/site" -type f | wc -l)
PORT=2121
if [ -n "${DELAY:-}" ]; then
  ip netns exec "$NS" /usr/bin/python3 bench/delay_ftp.py "$WORK/site" "$HOST" "$PORT" "$DELAY" \
    > "$WORK/server.log" 2>&1 &
else
  mkdir -p /var/run/vsftpd/empty "$WORK/home"
  cat > "$WORK/vsftpd.conf" <<CONF
listen=YES
listen_address=$HOST
listen_port=$PORT
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$WORK/site
no_anon_password=YES
ftp_username=ftp
seccomp_sandbox=NO
secure_chroot_dir=/var/run/vsftpd/empty
max_clients=500
max_per_ip=500
xferlog_enable=NO
CONF
  ip netns exec "$NS" vsftpd "$WORK/vsftpd.conf" &
fi
for _ in $(seq 50); do curl -s -o /dev/null "ftp://$HOST:$PORT/" && break; sleep 0.1; done
URL="ftp://$HOST:$PORT/index.html"
echo "site: $PAGES pages, $FILES files, $URL${DELAY:+, each answer $DELAY ms late}, quarrydex $CONN connections"

pin=(); [ -n "$CPUS" ] && pin=(taskset -c "$CPUS")
# copy TAG OUT COMMAND...: one timed copy; appends "wall cpu peakKB files" to WORK/TAG.
copy() {
  local tag=$1 out=$2; shift 2
  rm -rf "$out"; mkdir -p "$out"
  ( cd "$out" && "${pin[@]}" /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" \
      env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" QT_QPA_PLATFORM=offscreen "$@" \
      > "$WORK/$tag.out" 2>&1 ) || true
  read -r e u s m < <(tail -1 "$WORK/time")
  local n; n=$(find "$out" -type f ! -name '.listing' | wc -l)
  echo "$e $(echo "$u + $s" | bc) $m $n" >> "$WORK/$tag"
  echo "  $tag: $e s, $n files"
}
# quarrydex_copy TAG PROGRAM: a new project of the site, copied by PROGRAM.
quarrydex_copy() {
  "${MKPROJECT}" --connections "$CONN" "$WORK/$1.qxp" "$URL" "$WORK/out-$1" > /dev/null
  copy "$1" "$WORK/out-$1" "$(realpath "$2")" -D -E "$WORK/$1.qxp"
}
order="q w"; [ -n "${BASELINE:-}" ] && order="q b w"
for r in $(seq 1 "$ROUNDS"); do
  o=$order; [ $((r % 2)) = 0 ] && o=$(echo "$order" | tr ' ' '\n' | tac | tr '\n' ' ')
  for p in $o; do
    case $p in
      q) quarrydex_copy quarrydex "$QUARRYDEX" ;;
      b) quarrydex_copy baseline "$BASELINE" ;;
      w) copy wget "$WORK/out-w" wget --mirror -q --no-host-directories "ftp://$HOST:$PORT/" ;;
    esac
  done
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
col() { awk -v c="$2" '{print $c}' "$WORK/$1" | median; }
w_rate=$(echo "scale=1; $(col wget 4) / $(col wget 1)" | bc)
echo
echo "| program | files | s | files/s | ratio to wget | MB | CPU s |"
echo "|---|---|---|---|---|---|---|"
for t in quarrydex baseline wget; do
  [ -f "$WORK/$t" ] || continue
  rate=$(echo "scale=1; $(col $t 4) / $(col $t 1)" | bc)
  echo "| $t | $(col $t 4) | $(col $t 1) | $rate | $(echo "scale=2; $rate / $w_rate" | bc) | $(( $(col $t 3) / 1024 )) | $(col $t 2) |"
done
