#!/usr/bin/env bash
# scripts/run stops what it started: after the program quits by itself, and
# after Ctrl+C (SIGINT to its process group), no backend, X session or VNC
# server of that run is left and the backend's port is free. A port already
# taken stops the run instead of leaving the program on whatever holds it.
set -euo pipefail
zinvo=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
home=$(mktemp -d)
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -TERM -- "-$run_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8
export ZINVO_BUILD_DIR=$(cd "$(dirname "$zinvo")/.." && pwd)
export ZINVO_BACKEND_DATA=$home/backend
unset DISPLAY

free_port() {
  local p
  for p in $(shuf -i 20000-60000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Processes of this run: everything that inherited the mark it starts with.
mark="ZINVO_RUN_MARK=$home"
leftovers() {
  local f
  for f in $(grep -lsxzF "$mark" /proc/[0-9]*/environ); do
    { tr '\0' ' ' <"${f%environ}cmdline"; } 2>/dev/null && echo
  done
  return 0
}
fail() { echo "FAIL: $*"; leftovers; exit 1; }

port=$(free_port)
vnc=$(free_port)
export ZINVO_BACKEND_LISTEN=127.0.0.1:$port ZINVO_VNC_PORT=$vnc
mkdir -p "$XDG_CONFIG_HOME/Zinvo"
printf '[General]\nbackendURL=http://127.0.0.1:%s\n' "$port" >"$XDG_CONFIG_HOME/Zinvo/zinvo.ini"

echo "--- 1: the program quits by itself"
out=$(timeout 120 env "$mark" "$root/scripts/run" --mute --quit-after 3 2>&1) || fail "run failed: $out"
echo "$out"
grep -q "Local backend: http://127.0.0.1:$port" <<<"$out" || fail "backend not reported"
if command -v x11vnc >/dev/null; then
  grep -q "127.0.0.1:$vnc" <<<"$out" || fail "no VNC address printed"
fi
grep -q "Ctrl+C" <<<"$out" || fail "no word on how to stop"
[ "$(grep -c '^\[[0-9]' <<<"$out" || true)" -eq 0 ] || fail "compile lines printed"
port_open "$port" && fail "backend port still open"
[ -z "$(leftovers)" ] || fail "processes left"

echo "--- 2: Ctrl+C"
setsid env "$mark" "$root/scripts/run" --mute >"$home/run.out" 2>&1 &
run_pid=$!
for _ in $(seq 1 600); do
  grep -q "To stop" "$home/run.out" && port_open "$port" && break
  sleep 0.1
done
port_open "$port" || fail "backend did not come up: $(cat "$home/run.out")"
command -v x11vnc >/dev/null && for _ in $(seq 1 50); do port_open "$vnc" && break; sleep 0.1; done
sleep 1
[ "$(leftovers | grep -c -e zinvo-backend -e Xvfb)" -ge 2 ] || fail "the run's processes are not seen"
kill -INT -- "-$run_pid"
for _ in $(seq 1 150); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && fail "run did not stop on Ctrl+C"
run_pid=
sleep 0.5
port_open "$port" && fail "backend port still open after Ctrl+C"
port_open "$vnc" && fail "VNC port still open after Ctrl+C"
[ -z "$(leftovers)" ] || fail "processes left after Ctrl+C"

echo "--- 3: a backend already on the port"
"$ZINVO_BUILD_DIR/backend/zinvo-backend" --listen "127.0.0.1:$port" --data "$home/other" >/dev/null &
other=$!
for _ in $(seq 1 100); do port_open "$port" && break; sleep 0.05; done
if out=$(timeout 120 env "$mark" "$root/scripts/run" --mute --quit-after 3 2>&1); then
  kill "$other"
  fail "run went on with a backend it did not start"
fi
kill "$other"
wait "$other" 2>/dev/null || true
grep -q "did not start" <<<"$out" || fail "no reason given: $out"
echo "ok"
