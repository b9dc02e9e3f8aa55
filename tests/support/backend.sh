# Sourced by the whole-program scripts: the local backend on a free loopback
# port, its output kept beside its data folder.
#   backend_start PROGRAM DATA [ARG...]  starts it with its data in DATA and
#                                        sets backend_address once it listens
#   backend_stop                         stops it; call it from the EXIT trap
backend_pid=
backend_address=

backend_start() {
  local program=$1 data=$2
  shift 2
  mkdir -p "$data"
  "$program" --listen 127.0.0.1:0 --data "$data" "$@" >"$data.out" &
  backend_pid=$!
  for _ in $(seq 1 600); do grep -q "listening on" "$data.out" 2>/dev/null && break; sleep 0.05; done
  backend_address=$(sed -n 's/.*listening on //p' "$data.out")
  [ -n "$backend_address" ] || { echo "backend did not start"; return 1; }
}

backend_stop() {
  if [ -n "$backend_pid" ]; then
    kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null || true
    backend_pid=
  fi
  return 0
}
