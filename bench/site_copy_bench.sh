#!/usr/bin/env bash
# Site copy as users run it: `quarrydex -D -E` on a project file, off screen,
# against `wget2 --mirror` with the same number of connections and against
# the raw limit (`curl --parallel` fetching and saving every file of the site),
# in the same run, over a matrix of generated site shapes (SHAPES) at SIZES
# pages each, plus two real documentation trees (shapes "doc" and "sphinx"),
# served by nginx on
# 127.0.0.1. Each site is copied ROUNDS times, the programs' order alternating
# (quarrydex first in odd rounds, wget2 first in even ones); the table gives
# medians of pages per second, the ratio, files per second against curl's,
# peak memory (max RSS) and CPU seconds (user + system). quarrydex converts
# the saved pages' links as it goes (its default) and `wget2 --mirror` does
# not; a second table compares like with like: the browsable copy
# (quarrydex against `wget2 --mirror --convert-links`) and the mirror as
# served (quarrydex with link conversion off against `wget2 --mirror`).
#   SHAPES="base wide cross mixed assets deep pretty nav heavy files doc sphinx"
#                      shapes (see shape_args; heavy and files are generated
#                      at a twentieth and a thousandth of each size)
#   SIZES="20000 100000"   pages per generated site
#   ROUNDS=3           rounds per site (A B A B ...)
#   CONN=10            connections of every program
#   CPUS=6,7           pins every client to these cores (taskset -c)
#   CURL=0             leaves out the curl --parallel column
#   LIKE=0             leaves out the like-for-like runs (second table)
#   DOC=path           the documentation tree (default: libstdc++'s manual
#                      and API reference of libstdc++-12-doc)
#   SPHINX=path        the second tree (default: Python's manual of
#                      python3.11-doc, made by Sphinx: a 3.8 MB change log
#                      page, a 3.6 MB search index script)
#   QUARRYDEX=path     the program (default build/release/app/quarrydex)
#   PERF=1             profiles 10 s of quarrydex's first run on each site
#                      (perf), PERF_AT seconds after its start (default 5)
#   HARNESS=1          also runs the engine alone (bench/site_copy_bench.cpp)
#   BASELINE=path      also runs this second quarrydex (an earlier build)
#   UPDATE=1           after each first copy of quarrydex (and BASELINE) and
#                      wget2, times a second run of the same project over the
#                      kept copy (an update: `quarrydex -D -E` again, `wget2
#                      --mirror` again); a third table gives its medians
#   RTT=ms             serves the sites as from a server that far away: the
#                      clients reach nginx through bench/delay_proxy.py,
#                      which holds each block half of it in each direction
#   TLS=1              serves the sites over HTTPS (HTTP/2 offered), with a
#                      certificate from an authority made for the run and
#                      trusted by the system while it lasts (it needs root)
#   KEEPALIVE=n        nginx closes each connection after n requests, as
#                      servers do (Apache after 100); default: never
#   CHUNKED=1          nginx sends the pages without a length, in chunks,
#                      as pages made per request come
#   KEEP=1             keeps the work folder
set -euo pipefail
cd "$(dirname "$0")/.."
SHAPES=${SHAPES:-"base wide cross mixed assets deep pretty nav heavy files doc sphinx"}
SIZES=${SIZES:-"20000 100000"}
ROUNDS=${ROUNDS:-3}
CONN=${CONN:-10}
BUILD=${BUILD:-build/release}
QUARRYDEX=${QUARRYDEX:-$BUILD/app/quarrydex}
MKPROJECT=${MKPROJECT:-$BUILD/app/quarrydex-mkproject}
DOC=${DOC:-/usr/share/doc/gcc-12-base/libstdc++}
SPHINX=${SPHINX:-/usr/share/doc/python3.11/html}
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
need=()
for p in wget2 nginx bc curl; do command -v "$p" >/dev/null 2>&1 || [ -x /usr/sbin/$p ] || need+=("$p"); done
[ -x /usr/bin/time ] || need+=(time)
[ -n "${TLS:-}" ] && ! command -v openssl >/dev/null 2>&1 && need+=(openssl)
[ -n "${PERF:-}" ] && ! command -v perf >/dev/null 2>&1 && need+=(linux-perf)
[[ " $SHAPES " == *" doc "* ]] && [ ! -e "$DOC/index.html" ] && need+=(libstdc++-12-doc)
[[ " $SHAPES " == *" sphinx "* ]] && [ ! -e "$SPHINX/index.html" ] && need+=(python3.11-doc)
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get install -y "${need[@]}" >/dev/null
fi
if [ ! -x "$QUARRYDEX" ] || [ ! -x "$MKPROJECT" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target quarrydex quarrydex-mkproject site_copy_bench
fi
QUARRYDEX=$(realpath "$QUARRYDEX")
MKPROJECT=$(realpath "$MKPROJECT")
PIN=(); [ -n "${CPUS:-}" ] && PIN=(taskset -c "$CPUS")

WORK=$(mktemp -d)
PROXY=
# The authority a TLS run adds to the system's trusted ones.
TRUSTED=/usr/local/share/ca-certificates/quarrydex-bench-$$.crt
untrust() { [ -e "$TRUSTED" ] && { $SUDO rm -f "$TRUSTED"; $SUDO update-ca-certificates --fresh >/dev/null 2>&1; }; true; }
trap 'kill $(cat "$WORK/nginx.pid" 2>/dev/null) $PROXY 2>/dev/null || true; untrust; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
echo "work: $WORK; $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)${CPUS:+; clients on cores $CPUS}"
# The runs' settings and projects list stay in the work folder.
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

. bench/serve_site.sh
mkdir -p "$WORK/sites"
serve_folder "$WORK" "$WORK/sites"
SCHEME=http
if [ -n "${TLS:-}" ]; then
  SCHEME=https
  $SUDO cp "$WORK/tls/ca.crt" "$TRUSTED"
  $SUDO update-ca-certificates >/dev/null 2>&1
  echo "sites served over HTTPS; the run's authority is trusted until it ends ($TRUSTED)"
fi
# wget2 asks no certificate status (OCSP) of a responder, as the others do not.
WGET_TLS=(); [ -n "${TLS:-}" ] && WGET_TLS=(--no-ocsp)
# Over HTTP/2 wget2 leaves files out when the server ends a connection.
[ -n "${TLS:-}" ] && [ -n "${KEEPALIVE:-}" ] && WGET_TLS+=(--no-http2)
CURL_TLS=(); [ -n "${TLS:-}" ] && CURL_TLS=(--cacert "$WORK/tls/ca.crt")
# The port the clients ask: nginx's, or the relay's in front of it.
CPORT=$PORT
if [ -n "${RTT:-}" ]; then
  CPORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  python3 bench/delay_proxy.py "$CPORT" "$PORT" "$RTT" &
  PROXY=$!
  until python3 -c "import socket;socket.create_connection(('127.0.0.1',$CPORT)).close()" 2>/dev/null; do sleep 0.05; done
  echo "clients reach nginx through a relay of ${RTT} ms round trip (port $CPORT)"
fi

# make_site.py options per shape (the page count comes first).
shape_args() {
  case $1 in
    base)   ;;                                             # 20 folders, 3 links in the folder
    wide)   echo --per-folder 50 ;;                        # many small folders
    cross)  echo --per-folder 200 --links 8 --cross 0.5 --forms rel,up,root ;;
    mixed)  echo --per-folder 100 --links 8 --cross 0.75 --forms rel,up,root,abs,rel,frag,up,query \
                 --dups 2 --page-bytes 6000 --host "$SCHEME://127.0.0.1:$CPORT" ;;
    assets) echo --per-folder 500 --links 4 --cross 0.25 --images 3 --css 2 --page-bytes 12000 ;;
    deep)   echo --per-folder 100 --depth 5 --links 6 --cross 0.5 --forms up,root,rel ;;
    pretty) echo --per-folder 200 --links 8 --cross 0.5 --forms rel,up,bare,root,frag --pretty ;;  # pN/index.html
    nav)    echo --per-folder 200 --links 4 --cross 0.5 --forms rel,up --nav 300 ;;  # a menu of 300 links on each page
    heavy)  echo --per-folder 250 --links 600 --cross 0.5 --forms rel,frag,up --page-bytes 120000 ;;  # long pages
    files)  echo --per-folder 10 --images 1 --image-bytes 16000000 ;;  # a 16 MB file on each page
    *) echo "unknown shape $1" >&2; exit 1 ;;
  esac
}

# Pages generated for a shape at a size: long pages and large files keep a
# site within what a run holds.
shape_pages() {
  case $1 in
    heavy) echo $(( $2 / 20 )) ;;
    files) echo $(( $2 / 1000 )) ;;
    *) echo "$2" ;;
  esac
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# Pages in a copy: every file but style sheets, images, scripts and maps.
count_pages() { find "$1" -type f ! -name '*.css' ! -name '*.png' ! -name '*.svg' ! -name '*.js' \
  ! -name '*.map' ! -name '*.gz' ! -name '*.tag' ! -name '*.qxp' ! -name 'README' | wc -l; }

declare -A RATE FRATE RSS CPU PAGES
run() { # key, output folder, command... (KEEP_BEFORE=1: runs over the folder as it is; KEEP_AFTER=1: leaves it)
  local key=$1 out=$2; shift 2
  [ -n "${KEEP_BEFORE:-}" ] || { rm -rf "$out"; mkdir -p "$out"; }
  sync
  local start end
  start=$(date +%s.%N)
  ( cd "$out" && /usr/bin/time -v -o "$WORK/time" "${PIN[@]}" "$@" >"$WORK/log-$key" 2>&1 ) || true
  end=$(date +%s.%N)
  local secs pages files rss cpu
  secs=$(echo "$end - $start" | bc -l)
  pages=$(count_pages "$out"); files=$(find "$out" -type f | wc -l)
  rss=$(( $(awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}' "$WORK/time") / 1024 ))
  cpu=$(awk -F: '/(User|System) time/ {s += $2} END {printf "%.2f", s}' "$WORK/time")
  RATE[$key]+=" $(echo "$pages / $secs" | bc -l)"; FRATE[$key]+=" $(echo "$files / $secs" | bc -l)"
  RSS[$key]+=" $rss"; CPU[$key]+=" $cpu"; PAGES[$key]=$pages
  printf '  %-26s pages=%-7s files=%-7s seconds=%-7.2f pages/s=%-7.0f peak_rss=%s MB cpu=%s s\n' \
    "$key" "$pages" "$files" "$secs" "$(echo "$pages / $secs" | bc -l)" "$rss" "$cpu"
  [ -n "${KEEP_AFTER:-}" ] || rm -rf "$out"
}

# A first copy and, with UPDATE=1, an update over it: key, output folder, command...
copy() {
  if [ -z "${UPDATE:-}" ]; then run "$@"; return; fi
  KEEP_AFTER=1 run "$@"
  KEEP_BEFORE=1 run "update-$1" "${@:2}"
}

profile() { # seconds after the start, while quarrydex runs
  local wait=$1 tag=$2
  (
    sleep "$wait"
    pid=$(pgrep -n -f "$QUARRYDEX -D -E" || true)
    [ -n "$pid" ] || exit 0
    perf record -F 999 -g -p "$pid" -o "$WORK/perf-$tag.data" -- sleep 10 >/dev/null 2>&1 || true
  ) >/dev/null 2>&1 &
  PROFILER=$!
}

# The shapes that are real documentation trees, not generated sites.
is_tree() { [ "$1" = doc ] || [ "$1" = sphinx ]; }

SITES=()
for shape in $SHAPES; do
  if is_tree "$shape"; then SITES+=("$shape:0"); else for n in $SIZES; do SITES+=("$shape:$(shape_pages "$shape" "$n")"); done; fi
done
# A new project for every run (name, output folder, options): each run is a
# first copy, not an update; reads the current site's $url and $tag.
project() { "$MKPROJECT" "${@:3}" --connections "$CONN" "$WORK/$1.qxp" "$url" "$WORK/$2/" "Bench $tag" >/dev/null; }

for site in "${SITES[@]}"; do
  shape=${site%%:*}; n=${site##*:}; tag=$shape-$n; dir=$WORK/sites/$tag
  if is_tree "$shape"; then
    # Links to packages not installed stay out; pages the package keeps
    # compressed are served as the site has them.
    src=$DOC; [ "$shape" = sphinx ] && src=$SPHINX
    cp -rL "$src" "$dir" 2>/dev/null || true
    find "$dir" -name '*.html.gz' -exec gunzip -f {} +
    tag=$shape; n=$(find "$dir" -name '*.html' | wc -l)
  else
    # shellcheck disable=SC2046
    python3 bench/make_site.py "$dir" "$n" --info "$WORK/info" $(shape_args "$shape")
  fi
  chmod -R a+rX "$dir"
  url="$SCHEME://127.0.0.1:$CPORT/$(basename "$dir")/index.html"
  echo "site $tag: $n pages $(cat "$WORK/info" 2>/dev/null; rm -f "$WORK/info") at $url, $CONN connections, load $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "${CURL:-1}" != 0 ]; then
    ( cd "$dir" && find . -type f | sed 's|^\./||' ) |
      awk -v u="$SCHEME://127.0.0.1:$CPORT/$(basename "$dir")/" '{print "url = \"" u $0 "\"\noutput = \"" $0 "\""}' > "$WORK/curl.list"
  fi
  for r in $(seq 1 "$ROUNDS"); do
    order="q w"; [ "${LIKE:-1}" != 0 ] && order="q w n k"
    [ -n "${BASELINE:-}" ] && order="${order/q/q b}"
    [ $((r % 2)) = 0 ] && order=$(echo "$order" | tr ' ' '\n' | tac | tr '\n' ' ')
    for p in $order; do
      if [ $p = q ]; then
        [ -n "${PERF:-}" ] && [ "$r" = 1 ] && profile "${PERF_AT:-5}" "$tag"
        project q out-q
        copy "quarrydex-$tag" "$WORK/out-q" "$QUARRYDEX" -D -E "$WORK/q.qxp"
        [ -n "${PROFILER:-}" ] && { wait "$PROFILER" || true; PROFILER=; }
      elif [ $p = b ]; then
        project b out-b
        copy "baseline-$tag" "$WORK/out-b" "$(realpath "$BASELINE")" -D -E "$WORK/b.qxp"
      elif [ $p = w ]; then
        copy "wget2-$tag" "$WORK/out-w" wget2 --mirror --no-robots --max-threads="$CONN" "${WGET_TLS[@]}" -q "$url"
      elif [ $p = n ]; then
        project n out-n --no-convert
        run "noconv-$tag" "$WORK/out-n" "$QUARRYDEX" -D -E "$WORK/n.qxp"
      else
        run "wget2k-$tag" "$WORK/out-k" wget2 --mirror --convert-links --no-robots --max-threads="$CONN" "${WGET_TLS[@]}" -q "$url"
      fi
    done
    [ "${CURL:-1}" != 0 ] && run "curl-$tag" "$WORK/out-c" curl -s "${CURL_TLS[@]}" --parallel --parallel-max "$CONN" \
      --create-dirs -K "$WORK/curl.list"
    if [ -n "${HARNESS:-}" ] && [ -x "$BUILD/bench/site_copy_bench" ]; then
      run "engine-$tag" "$WORK/out-e" "$(realpath "$BUILD/bench/site_copy_bench")" "$url" "$WORK/out-e" "$CONN"
    fi
  done
  rm -rf "$dir"
done

med() { local v=${1:-}; [ -n "${v// /}" ] || v=0; median $v; }
# The tag of a "shape:pages" entry of SITES, as the runs named it.
site_tag() { local shape=${1%%:*}; is_tree "$shape" && echo "$shape" || echo "$shape-${1##*:}"; }
echo
echo "medians of $ROUNDS rounds, $CONN connections${CPUS:+, clients on cores $CPUS}; load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| shape | pages | quarrydex pages/s | wget2 pages/s | ratio | quarrydex files/s | curl files/s | ratio to curl | quarrydex MB | wget2 MB | quarrydex CPU s | wget2 CPU s |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
row() { # label, quarrydex key, tag
  local q w f c
  q=$(med "${RATE[$2]}"); w=$(med "${RATE[wget2-$3]:-}"); f=$(med "${FRATE[$2]}"); c=$(med "${FRATE[curl-$3]:-}")
  printf '| %s | %s | %.0f | %.0f | %.2f | %.0f | %.0f | %s | %s | %s | %s | %s |\n' "$1" "${PAGES[$2]}" "$q" "$w" \
    "$(echo "$q / $w" | bc -l)" "$f" "$c" "$( [ "${c%.*}" != 0 ] && printf '%.2f' "$(echo "$f / $c" | bc -l)" || echo -)" \
    "$(med "${RSS[$2]}")" "$(med "${RSS[wget2-$3]}")" "$(med "${CPU[$2]}")" "$(med "${CPU[wget2-$3]}")"
}
for site in "${SITES[@]}"; do
  tag=$(site_tag "$site")
  row "$tag" "quarrydex-$tag" "$tag"
  [ -n "${BASELINE:-}" ] && row "$tag (baseline)" "baseline-$tag" "$tag"
done
if [ "${LIKE:-1}" != 0 ]; then
  echo
  echo "like for like: browsable copies (quarrydex as it is; wget2 --mirror --convert-links) and copies as served"
  echo "(quarrydex with link conversion off; wget2 --mirror), pages/s, medians of $ROUNDS rounds"
  echo "| shape | quarrydex | wget2 -k | ratio | quarrydex MB | wget2 -k MB | quarrydex, no conversion | wget2 | ratio | no conversion MB |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  for site in "${SITES[@]}"; do
    tag=$(site_tag "$site")
    q=$(med "${RATE[quarrydex-$tag]}"); k=$(med "${RATE[wget2k-$tag]}")
    c=$(med "${RATE[noconv-$tag]}"); w=$(med "${RATE[wget2-$tag]}")
    printf '| %s | %.0f | %.0f | %.2f | %s | %s | %.0f | %.0f | %.2f | %s |\n' "$tag" "$q" "$k" "$(echo "$q / $k" | bc -l)" \
      "$(med "${RSS[quarrydex-$tag]}")" "$(med "${RSS[wget2k-$tag]}")" "$c" "$w" "$(echo "$c / $w" | bc -l)" \
      "$(med "${RSS[noconv-$tag]}")"
  done
fi
if [ -n "${UPDATE:-}" ]; then
  echo
  echo "update over the kept copy (the same project or wget2 --mirror run again), pages/s, medians of $ROUNDS rounds"
  echo "| shape | quarrydex | wget2 | ratio | quarrydex MB | quarrydex CPU s | wget2 CPU s |${BASELINE:+ baseline | baseline ratio |}"
  echo "|---|---|---|---|---|---|---|${BASELINE:+---|---|}"
  for site in "${SITES[@]}"; do
    tag=$(site_tag "$site")
    q=$(med "${RATE[update-quarrydex-$tag]}"); w=$(med "${RATE[update-wget2-$tag]}")
    printf '| %s | %.0f | %.0f | %.2f | %s | %s | %s |' "$tag" "$q" "$w" "$(echo "$q / $w" | bc -l)" \
      "$(med "${RSS[update-quarrydex-$tag]}")" "$(med "${CPU[update-quarrydex-$tag]}")" "$(med "${CPU[update-wget2-$tag]}")"
    if [ -n "${BASELINE:-}" ]; then
      b=$(med "${RATE[update-baseline-$tag]}")
      printf ' %.0f | %.2f |' "$b" "$(echo "$q / $b" | bc -l)"
    fi
    echo
  done
fi
for f in "$WORK"/perf-*.data; do
  [ -s "$f" ] || continue
  echo
  echo "perf, 10 s of quarrydex on $(basename "$f" .data | sed 's/^perf-//') (self time, top entries):"
  perf report -i "$f" --no-children --sort symbol --stdio 2>/dev/null |
    grep -E '^ +[0-9]+\.[0-9]+%' | head -"${PERF_TOP:-15}" | awk '{printf "  %7s %s %s\n", $1, $2, $3}' || true
done
