#!/usr/bin/env bash
# The receiving side of two moments, whole program: B's zinvo is paired with
# A through the local backend, and A's rows arrive as A's installation writes
# them (inserted here over the backend's REST and storage interfaces):
#   1. "on my way, 25 minutes": B plays the journey scene, then the trip bar
#      (a 270 x 80 overlay at the bottom left) stays up;
#   2. a voice note with its audio: B stores the audio once in its voice
#      folder and files one partner note "🎙️ Sesli not · 0:07" for it.
# The screen is photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
zinvo=$1 xsession=$2

if [ "${3:-}" != "--inside" ]; then
  backend=$(dirname "$zinvo")/../backend/zinvo-backend
  source "$(dirname "$0")/../support/backend.sh"
  work=$(mktemp -d)
  cleanup() {
    backend_stop
    rm -rf "$work"
  }
  trap cleanup EXIT
  backend_start "$backend" "$work/backend" || exit 1
  echo "$backend_address" >"$work/address"
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
address=$(cat "$work/address")
shots=${ZINVO_E2E_SHOTS:-}
key=zinvo_local_pk_DevelopmentOnlyKeyForLoopback01
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  cat "$work/b.out" 2>/dev/null
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/moments-$1.png"; }; }
api() {  # method path token [curl args...]
  local method=$1 path=$2 token=$3
  shift 3
  curl -sS -X "$method" "$address$path" -H "apikey: $key" ${token:+-H "Authorization: Bearer $token"} "$@"
}
json() { api "$1" "$2" "$3" -H "Content-Type: application/json" -d "$4"; }
field() { sed -n "s/.*\"$1\": *\"\\([^\"]*\\)\".*/\\1/p" | head -1; }

a=$(json POST /auth/v1/signup "" '{}')
b=$(json POST /auth/v1/signup "" '{}')
a_token=$(field access_token <<<"$a")
a_id=$(sed -n 's/.*"user": *{[^}]*"id": *"\([^"]*\)".*/\1/p' <<<"$a")
b_token=$(field access_token <<<"$b")
b_refresh=$(field refresh_token <<<"$b")
b_id=$(sed -n 's/.*"user": *{[^}]*"id": *"\([^"]*\)".*/\1/p' <<<"$b")
code=$(json POST /rest/v1/rpc/create_couple "$a_token" '{"p_name":"Ada"}' | tr -d '"')
couple=$(json POST /rest/v1/rpc/join_couple "$b_token" "{\"p_code\":\"$code\",\"p_name\":\"Bora\"}" | tr -d '"')
[ -n "$couple" ] && [ -n "$a_id" ] && [ -n "$b_id" ] || fail "pairing through the backend"

# B's installation: its settings and its stored session.
home=$work/b
data=$home/data/VendrixPrototype
mkdir -p "$home/config/Zinvo" "$data"
chmod 700 "$data"
printf '[General]\nbackendURL=%s\nintroPlayed=true\n' "$address" >"$home/config/Zinvo/zinvo.ini"
expires=$(($(date +%s) + 3600 - 978307200))
(umask 077 && printf '{"accessToken":"%s","refreshToken":"%s","userID":"%s","expiresAt":%s}' \
  "$b_token" "$b_refresh" "$b_id" "$expires" >"$data/session.json")

HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8 \
  "$zinvo" --mute >"$work/b.out" 2>&1 &
pids+=($!)
b_pid=$!
sleep 6  # signed in, paired and on the realtime channel

bar() {  # the trip bar: B's 270 x 80 overlay
  for w in $(xdotool search --all --onlyvisible --pid "$b_pid" --class zinvo 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" = 270 ] && [ "$HEIGHT" = 80 ] && return 0
  done
  return 1
}

echo "--- 1: on my way, 25 minutes"
json POST /rest/v1/events "$a_token" \
  "{\"couple_id\":\"$couple\",\"sender\":\"$a_id\",\"kind\":\"onMyWay\",\"payload\":{\"minutes\":25}}" >/dev/null
sleep 1.5
shot journey-scene
! bar || fail "the trip bar came before the scene ended"
for _ in $(seq 1 50); do bar && break; sleep 0.1; done
bar || fail "no trip bar"
sleep 0.5
shot trip-bar

echo "--- 2: a voice note"
name=$(cat /proc/sys/kernel/random/uuid | tr a-f A-F).m4a
printf 'voice note audio' >"$work/voice.m4a"
api POST "/storage/v1/object/surprises/$couple/$name" "$a_token" -H "Content-Type: audio/mp4" \
  --data-binary "@$work/voice.m4a" >/dev/null
json POST /rest/v1/events "$a_token" \
  "{\"couple_id\":\"$couple\",\"sender\":\"$a_id\",\"kind\":\"voice\",\"payload\":{\"seconds\":7.4},\"photo_path\":\"$couple/$name\"}" >/dev/null
for _ in $(seq 1 50); do [ -n "$(ls "$data/voices" 2>/dev/null)" ] && break; sleep 0.1; done
sleep 1
[ "$(ls "$data/voices" | wc -l)" = 1 ] || fail "voice files: $(ls "$data/voices" 2>/dev/null)"
cmp -s "$work/voice.m4a" "$data/voices/$(ls "$data/voices")" || fail "the stored audio differs"
notes=$(grep -o '🎙️ Sesli not · 0:07' "$data/reminders.json" | wc -l)
[ "$notes" = 1 ] || fail "$notes voice notes filed"
shot voice-arrived
echo "ok"
