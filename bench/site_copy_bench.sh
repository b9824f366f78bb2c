#!/usr/bin/env bash
# Site copy as users run it: `quarrydex -D -E` on a project file, off screen,
# against `wget2 --mirror` with the same number of connections, in the same
# run, over generated sites (SIZES pages each, default "20000 100000") served
# by nginx on 127.0.0.1. Prints pages per second and peak memory (max RSS)
# of each program per site, and the ratio.
#   CONN=10            connections of both programs
#   QUARRYDEX=path     the program (default build/release/app/quarrydex)
#   PERF=1             profiles 10 s of quarrydex's run on the largest site
#                      (perf), PERF_AT seconds after its start (default 5),
#                      and prints the top entries
#   HARNESS=1          also runs the engine alone (bench/site_copy_bench.cpp)
#   KEEP=1             keeps the work folder
#   BASELINE=path      also runs this second quarrydex (an earlier build) on
#                      each site in the same run, for a before/after table
set -euo pipefail
cd "$(dirname "$0")/.."
SIZES=${SIZES:-"20000 100000"}
CONN=${CONN:-10}
BUILD=${BUILD:-build/release}
QUARRYDEX=${QUARRYDEX:-$BUILD/app/quarrydex}
MKPROJECT=${MKPROJECT:-$BUILD/app/quarrydex-mkproject}
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
need=()
for p in wget2 nginx bc; do command -v "$p" >/dev/null 2>&1 || [ -x /usr/sbin/$p ] || need+=("$p"); done
[ -x /usr/bin/time ] || need+=(time)
[ -n "${PERF:-}" ] && ! command -v perf >/dev/null 2>&1 && need+=(linux-perf)
if [ ${#need[@]} -gt 0 ]; then
  $SUDO apt-get install -y "${need[@]}" >/dev/null
fi
if [ ! -x "$QUARRYDEX" ] || [ ! -x "$MKPROJECT" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target quarrydex quarrydex-mkproject site_copy_bench
fi
QUARRYDEX=$(realpath "$QUARRYDEX")
MKPROJECT=$(realpath "$MKPROJECT")

WORK=$(mktemp -d)
trap 'kill $(cat "$WORK/nginx.pid" 2>/dev/null) 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
echo "work: $WORK"
export XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"

. bench/serve_site.sh
mkdir -p "$WORK/sites"
serve_folder "$WORK" "$WORK/sites"

declare -A RATE RSS PAGES
run() { # key, output folder, command...
  local key=$1 out=$2; shift 2
  mkdir -p "$out"
  local start end
  start=$(date +%s.%N)
  ( cd "$out" && /usr/bin/time -v -o "$WORK/time-$key" "$@" >"$WORK/log-$key" 2>&1 ) || true
  end=$(date +%s.%N)
  local pages; pages=$(find "$out" -type f -name '*.html' | wc -l)
  PAGES[$key]=$pages
  RATE[$key]=$(echo "$pages / ($end - $start)" | bc -l)
  RSS[$key]=$(( $(awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}' "$WORK/time-$key") / 1024 ))
  printf '  %-22s pages=%-7s seconds=%-8.2f pages/s=%-8.0f peak_rss=%s MB\n' "$key" "$pages" \
    "$(echo "$end - $start" | bc)" "${RATE[$key]}" "${RSS[$key]}"
}

profile() { # seconds after the start, while quarrydex runs
  local wait=$1
  (
    sleep "$wait"
    pid=$(pgrep -n -f "^$QUARRYDEX -D -E" || true)
    [ -n "$pid" ] || exit 0
    perf record -F 999 -g -p "$pid" -o "$WORK/perf.data" -- sleep 10 >/dev/null 2>&1 || true
  ) >/dev/null 2>&1 &
  PROFILER=$!
}

LARGEST=$(echo $SIZES | tr ' ' '\n' | sort -n | tail -1)
for n in $SIZES; do
  python3 bench/make_site.py "$WORK/sites/s$n" "$n"
  chmod -R a+rX "$WORK/sites"
  url="http://127.0.0.1:$PORT/s$n/index.html"
  echo "site: $n pages (+ index, css, png) at $url, $CONN connections"
  "$MKPROJECT" --connections "$CONN" "$WORK/s$n.qxp" "$url" "$WORK/out-q$n/" "Bench $n" >/dev/null
  [ -n "${PERF:-}" ] && [ "$n" = "$LARGEST" ] && profile "${PERF_AT:-5}"
  run "quarrydex-$n" "$WORK/out-q$n" "$QUARRYDEX" -D -E "$WORK/s$n.qxp"
  [ -n "${PROFILER:-}" ] && { wait "$PROFILER" || true; PROFILER=; }
  if [ -n "${BASELINE:-}" ]; then
    "$MKPROJECT" --connections "$CONN" "$WORK/b$n.qxp" "$url" "$WORK/out-b$n/" "Bench $n" >/dev/null
    run "baseline-$n" "$WORK/out-b$n" "$(realpath "$BASELINE")" -D -E "$WORK/b$n.qxp"
  fi
  run "wget2-$n" "$WORK/out-w$n" wget2 --mirror --no-robots --max-threads="$CONN" -q "$url"
  if [ -n "${HARNESS:-}" ] && [ -x "$BUILD/bench/site_copy_bench" ]; then
    run "engine-$n" "$WORK/out-e$n" "$(realpath "$BUILD/bench/site_copy_bench")" "$url" "$WORK/out-e$n" "$CONN"
  fi
done

echo
echo "| pages | quarrydex pages/s | wget2 pages/s | ratio | quarrydex peak MB | wget2 peak MB |"
echo "|---|---|---|---|---|---|"
for n in $SIZES; do
  printf '| %s | %.0f | %.0f | %.2f | %s | %s |\n' "$n" "${RATE[quarrydex-$n]}" "${RATE[wget2-$n]}" \
    "$(echo "${RATE[quarrydex-$n]} / ${RATE[wget2-$n]}" | bc -l)" "${RSS[quarrydex-$n]}" "${RSS[wget2-$n]}"
done
if [ -n "${BASELINE:-}" ]; then
  for n in $SIZES; do
    printf '| %s (baseline) | %.0f | %.0f | %.2f | %s | %s |\n' "$n" "${RATE[baseline-$n]}" "${RATE[wget2-$n]}" \
      "$(echo "${RATE[baseline-$n]} / ${RATE[wget2-$n]}" | bc -l)" "${RSS[baseline-$n]}" "${RSS[wget2-$n]}"
  done
fi
if [ -s "$WORK/perf.data" ]; then
  echo
  echo "perf, 10 s of quarrydex on $LARGEST pages (self time, top entries):"
  perf report -i "$WORK/perf.data" --no-children --sort symbol --stdio 2>/dev/null |
    grep -E '^ +[0-9]+\.[0-9]+%' | head -${PERF_TOP:-15} | awk '{printf "  %7s %s %s\n", $1, $2, $3}' || true
fi
