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
source "$(dirname "$0")/../support/desktop.sh"
desktop_session "$@"
shot_prefix=moments

a=$(backend_signup)
b=$(backend_signup)
a_token=$(jq -r .access_token <<<"$a")
a_id=$(jq -er .user.id <<<"$a") || fail "no account for A"
couple=$(backend_couple "$a" "$b") || fail "pairing through the backend"

# B's installation: its settings and its stored session.
user_profile b introPlayed=true
user_signed_in b "$b"
data=$(user_data b)
user_start b
sleep 6  # signed in, paired and on the realtime channel

bar() { window_now "${pid_of[b]}" '' 270 80 >/dev/null; }  # the trip bar: B's 270 x 80 overlay

echo "--- 1: on my way, 25 minutes"
api_json POST /rest/v1/events "$a_token" \
  "{\"couple_id\":\"$couple\",\"sender\":\"$a_id\",\"kind\":\"onMyWay\",\"payload\":{\"minutes\":25}}" >/dev/null
sleep 1.5
shot journey-scene
! bar || fail "the trip bar came before the scene ended"
wait_for 50 0.1 bar || fail "no trip bar"
sleep 0.5
shot trip-bar

echo "--- 2: a voice note"
name=$(cat /proc/sys/kernel/random/uuid | tr a-f A-F).m4a
printf 'voice note audio' >"$work/voice.m4a"
api POST "/storage/v1/object/surprises/$couple/$name" "$a_token" -H "Content-Type: audio/mp4" \
  --data-binary "@$work/voice.m4a" >/dev/null
api_json POST /rest/v1/events "$a_token" \
  "{\"couple_id\":\"$couple\",\"sender\":\"$a_id\",\"kind\":\"voice\",\"payload\":{\"seconds\":7.4},\"photo_path\":\"$couple/$name\"}" >/dev/null
for _ in $(seq 1 50); do [ -n "$(ls "$data/voices" 2>/dev/null)" ] && break; sleep 0.1; done
sleep 1
[ "$(ls "$data/voices" | wc -l)" = 1 ] || fail "voice files: $(ls "$data/voices" 2>/dev/null)"
cmp -s "$work/voice.m4a" "$data/voices/$(ls "$data/voices")" || fail "the stored audio differs"
notes=$(grep -o '🎙️ Sesli not · 0:07' "$data/reminders.json" | wc -l)
[ "$notes" = 1 ] || fail "$notes voice notes filed"
shot voice-arrived
echo "ok"
