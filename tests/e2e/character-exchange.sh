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
source "$(dirname "$0")/../support/desktop.sh"
desktop_session "$@"
shot_prefix=character
now() { date +%s.%N; }

# Two accounts, paired; B's program starts with its session already stored.
a=$(backend_signup) b=$(backend_signup)
a_token=$(jq -r .access_token <<<"$a") a_id=$(jq -r .user.id <<<"$a")
couple=$(backend_couple "$a" "$b") || fail "no pair"
user_profile b introPlayed=true
user_signed_in b "$b"
user_start b
sleep 4

convert -size 480x640 xc:'#6f8fb5' -fill '#e8c4a4' -draw 'ellipse 240,250 90,120 0,360' \
  -fill '#4a2c1a' -draw 'ellipse 240,160 110,60 180,360' "$work/photo.jpg"
photo=$(base64 -w0 "$work/photo.jpg")
tell() {  # kind [payload]: an event row as A's program inserts it
  api_json POST /rest/v1/events "$a_token" \
    "{\"couple_id\":\"$couple\",\"sender\":\"$a_id\",\"kind\":\"$1\",\"payload\":${2:-{\}}}" >/dev/null
}
until_partner() { wait_for 300 0.05 setting_is b character.partner "$1"; }  # id, or "" for none
create() {
  api_json POST /functions/v1/character "$a_token" "{\"action\":\"create\",\"photo\":\"$photo\"}" | jq -r .id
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
[ "$(ls "$(user_data b)/characters/partner" | wc -l)" = 18 ] || fail "not 18 poses"
tell knock
sleep 2.2
shot knock-drawn

echo "--- 2: A draws again, then brings the first back"
second=$(create)
tell character "{\"ref\":\"$second\"}"
until_partner "$second" || fail "B did not follow to the second character"
api_json POST /rest/v1/rpc/activate_character "$a_token" "{\"p_id\":\"$first\"}" >/dev/null
tell character
until_partner "$first" || fail "B did not follow A's reactivation"

echo "--- 3: A goes back to a built-in character"
api_json POST /rest/v1/rpc/deactivate_character "$a_token" '{}' >/dev/null
tell character
until_partner "" || fail "B kept the drawn character"
[ ! -d "$(user_data b)/characters/partner" ] || fail "the poses stayed"
tell knock
sleep 2.2
shot knock-built-in
echo "ok"
