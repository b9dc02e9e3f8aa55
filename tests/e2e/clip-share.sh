#!/usr/bin/env bash
# Two paired installations, A and B, on one desktop against the local backend:
#   1. text put on the clipboard (xclip) and Control+Alt+C pressed: A holds
#      the hot key, sends, and the text lands in A's drawer;
#   2. on B the paper plane flies and turns into the card, and the text
#      lands in B's drawer, received;
# Screens are photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=clip
pair_profiles
# The drawer is a byte value in the profile's settings: its JSON shows
# through, with its quotes escaped.
drawer_has() { grep -qF "$2" "$(user_data "$1")/sharedDrawer.json" 2>/dev/null; }

echo "--- pairing"
pair_two || fail "the two did not pair"
sleep 1.5
shot paired

echo "--- 1: A sends the clipboard"
text="Akşam 8'de sinema 🎬 <b>%@</b>"
printf '%s' "$text" | xclip -selection clipboard
sleep 0.3
xdotool key ctrl+alt+c
for _ in $(seq 1 50); do drawer_has a "sinema" && break; sleep 0.1; done
drawer_has a '"sent":true' || fail "A's drawer did not keep the sent clip"

echo "--- 2: B receives it"
for _ in $(seq 1 100); do drawer_has b "sinema" && break; sleep 0.1; done
drawer_has b '"sent":false' || fail "B's drawer did not keep the received clip"
# B's scene waits its turn behind whatever its stage is playing: photograph
# until the card (a clickable window of 300 points) has come and gone.
for i in $(seq 1 40); do
  shot "b-$i"
  sleep 0.25
done
echo "ok"
