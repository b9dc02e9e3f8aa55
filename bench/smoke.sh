#!/usr/bin/env bash
# Runs each benchmark program briefly, so that one that no longer starts or
# finishes, or leaves files behind, is caught by the tests; what they measure
# is not checked here.
#   usage: smoke.sh BUILD_BENCH_DIR
set -euo pipefail
bench=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export QT_QPA_PLATFORM=offscreen TMPDIR=$home/tmp XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

run() {
  local started=$EPOCHREALTIME
  if ! "$@" >"$home/out" 2>&1; then
    echo "FAILED: $*" >&2
    tail -20 "$home/out" >&2
    exit 1
  fi
  printf '%-60s %5.1f s\n' "$*" "$(echo "$EPOCHREALTIME - $started" | bc)"
}

run "$bench/HistoryGrowth" 10
run "$bench/RenderBench" --benchmark_filter=BM_StageFrame
if [ -x "$bench/BackendLoad" ]; then
  run "$bench/BackendLoad" --pairs 2 --rate 50 --seconds 1
fi
if [ -x "$bench/CloudSoak" ]; then
  # No server kills: a short run only has to deliver everything once, in order.
  run "$bench/CloudSoak" --events 40 --rate 40 --kill-every 1000 --settle 30
fi

left=$(ls -A "$TMPDIR")
if [ -n "$left" ]; then
  echo "FAILED: left in the temporary folder: $left" >&2
  exit 1
fi
