# Sourced by the whole-program scripts: the local backend on a free loopback
# port, its output kept beside its data folder.
#   backend_start PROGRAM DATA [ARG...]  starts it with its data in DATA and
#                                        sets backend_address once it listens
#   backend_stop                         stops it; call it from the EXIT trap
# Requests as an installation makes them, to $backend_address:
#   api METHOD PATH TOKEN [CURL_ARG...]  with the installations' key and,
#                                        unless TOKEN is '', the user's token
#   api_json METHOD PATH TOKEN [BODY]    the same with a JSON body
#   backend_signup                       a new account: the sign-up's answer
#   backend_couple A B                   accounts A and B (sign-up answers)
#                                        paired, Ada inviting and Bora
#                                        joining; prints the pair's id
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

backend_key=zinvo_local_pk_DevelopmentOnlyKeyForLoopback01

api() {  # method path token [curl args...]
  local method=$1 path=$2 token=$3
  shift 3
  curl -sS -X "$method" "$backend_address$path" -H "apikey: $backend_key" \
    ${token:+-H "Authorization: Bearer $token"} "$@"
}

api_json() { api "$1" "$2" "$3" -H "Content-Type: application/json" --data-binary "${4:-}"; }

backend_signup() { api_json POST /auth/v1/signup "" '{}'; }

backend_couple() {  # a b
  local code couple
  code=$(api_json POST /rest/v1/rpc/create_couple "$(jq -r .access_token <<<"$1")" \
    '{"p_name":"Ada"}' | jq -r .)
  couple=$(api_json POST /rest/v1/rpc/join_couple "$(jq -r .access_token <<<"$2")" \
    "{\"p_code\":\"$code\",\"p_name\":\"Bora\"}" | jq -r .)
  [ -n "$couple" ] && [ "$couple" != null ] && echo "$couple"
}
