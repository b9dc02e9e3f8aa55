#!/usr/bin/env bash
# A drawn character reaches the partner's screen. B runs zinvo paired with A;
# A's side is played with the calls A's program makes to the local backend:
#   1. A has a character drawn from a photo and tells B with a "character"
#      event; B installs it and plays A's knock with the drawn character;
#   2. A draws a second one, then brings the first back: B follows each time;
#   3. A goes back to a built-in character: B removes the drawn one and plays
#      the built-in character again.
# Prints the time from A's request to B's installed character. Screens are
# photographed into $ZINVO_E2E_SHOTS when it is set.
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
key=zinvo_local_pk_DevelopmentOnlyKeyForLoopback01
shots=${ZINVO_E2E_SHOTS:-}
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
fail() {
  echo "FAIL: $*"
  cat "$work/b.out" 2>/dev/null
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/character-$1.png"; }; }
call() {  # token method path [body]
  curl -s -X "$2" "$address$3" -H "apikey: $key" -H "Authorization: Bearer $1" \
    -H "Content-Type: application/json" --data-binary "${4:-}"
}
signup() { curl -s -X POST "$address/auth/v1/signup" -H "apikey: $key" -H "Content-Type: application/json" -d '{}'; }
ini=$work/b/config/Zinvo/zinvo.ini
partner_character() { sed -n 's/^character.partner=//p' "$ini" 2>/dev/null; }
now() { date +%s.%N; }

# Two accounts, paired; B's program starts with its session already stored.
a=$(signup) b=$(signup)
a_token=$(jq -r .access_token <<<"$a") a_id=$(jq -r .user.id <<<"$a")
b_token=$(jq -r .access_token <<<"$b")
code=$(call "$a_token" POST /rest/v1/rpc/create_couple '{"p_name":"Ada"}' | jq -r .)
couple=$(call "$b_token" POST /rest/v1/rpc/join_couple "{\"p_code\":\"$code\",\"p_name\":\"Bora\"}" | jq -r .)
[ -n "$couple" ] && [ "$couple" != null ] || fail "no pair"
mkdir -p "$work/b/config/Zinvo" "$work/b/data/VendrixPrototype"
printf '[General]\nbackendURL=%s\nintroPlayed=true\n' "$address" >"$ini"
session=$work/b/data/VendrixPrototype/session.json
jq -n --argjson s "$b" '{accessToken: $s.access_token, refreshToken: $s.refresh_token,
  userID: $s.user.id, expiresAt: ($s.expires_at - 978307200)}' >"$session"
chmod 600 "$session"

HOME=$work/b XDG_CONFIG_HOME=$work/b/config XDG_DATA_HOME=$work/b/data LANG=tr_TR.UTF-8 \
  "$zinvo" --mute >"$work/b.out" 2>&1 &
pid=$!
sleep 4

convert -size 480x640 xc:'#6f8fb5' -fill '#e8c4a4' -draw 'ellipse 240,250 90,120 0,360' \
  -fill '#4a2c1a' -draw 'ellipse 240,160 110,60 180,360' "$work/photo.jpg"
photo=$(base64 -w0 "$work/photo.jpg")
tell() {  # kind [payload]: an event row as A's program inserts it
  call "$a_token" POST /rest/v1/events \
    "{\"couple_id\":\"$couple\",\"sender\":\"$a_id\",\"kind\":\"$1\",\"payload\":${2:-{\}}}" >/dev/null
}
until_partner() {  # id, or "" for none
  for _ in $(seq 1 300); do [ "$(partner_character)" = "$1" ] && return 0; sleep 0.05; done
  return 1
}
create() {
  call "$a_token" POST /functions/v1/character "{\"action\":\"create\",\"photo\":\"$photo\"}" | jq -r .id
}

echo "--- 1: A draws a character"
start=$(now)
first=$(create)
[ -n "$first" ] && [ "$first" != null ] || fail "no character drawn"
drawn=$(now)
tell character "{\"ref\":\"$first\"}"
until_partner "$first" || fail "B did not install A's character"
installed=$(now)
printf 'exchange: %.2f s from the request (drawing %.2f s, event to installed %.2f s)\n' \
  "$(echo "$installed - $start" | bc)" "$(echo "$drawn - $start" | bc)" \
  "$(echo "$installed - $drawn" | bc)"
[ "$(ls "$work/b/data/VendrixPrototype/characters/partner" | wc -l)" = 18 ] || fail "not 18 poses"
tell knock
sleep 2.2
shot knock-drawn

echo "--- 2: A draws again, then brings the first back"
second=$(create)
tell character "{\"ref\":\"$second\"}"
until_partner "$second" || fail "B did not follow to the second character"
call "$a_token" POST /rest/v1/rpc/activate_character "{\"p_id\":\"$first\"}" >/dev/null
tell character
until_partner "$first" || fail "B did not follow A's reactivation"

echo "--- 3: A goes back to a built-in character"
call "$a_token" POST /rest/v1/rpc/deactivate_character '{}' >/dev/null
tell character
until_partner "" || fail "B kept the drawn character"
[ ! -d "$work/b/data/VendrixPrototype/characters/partner" ] || fail "the poses stayed"
tell knock
sleep 2.2
shot knock-built-in
echo "ok"
