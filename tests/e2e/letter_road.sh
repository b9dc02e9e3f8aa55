#!/usr/bin/env bash
# A letter's road between two users on one desktop, through the local
# backend, driven with xdotool:
#   1. A and B pair through their pairing windows;
#   2. A sends a note ("--send-note"); B's screen plays the envelope scene and
#      the reading card writes the letter; B clicks "Sevdim" and the backend
#      holds one "liked" event from B;
#   3. B always seals letters now; A's next note waits on B's shelf as a
#      sealed envelope, and a click opens it on a reading card;
#   4. B clicks the letter, types an answer and presses Enter: the letter
#      keeps the reply and the backend holds one "reply" event.
# Every step is photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=letter
pair_profiles

echo "--- 1: A and B pair"
pair_two || fail "the two did not pair"
sleep 1

has_letter() { reminders "$1" | grep -qF "$2"; }
until_letter() { wait_for 200 0.1 has_letter "$@"; }  # user text
# The reading card: B's 460 x 430 overlay window, its top-left.
card_of() {  # user
  wait_for 50 0.1 window_now "${pid_of[$1]}" '' 460 430 >/dev/null || return 1
  echo "$X $Y"
}
events() { sqlite3 "$work/backend/"*.sqlite "select count(*) from events where kind = '$1'" 2>/dev/null; }

echo "--- 2: A writes to B"
user_quit a
user_start a --send-note "Akşam yemeğinde seni bekliyorum 🍝"
until_letter b "Akşam yemeğinde" || fail "B did not receive the note"
sleep 2.6
shot b-envelope
sleep 1.6
shot b-card-writing
read -r cx cy < <(card_of b) || fail "no reading card on B's screen"
sleep 2
shot b-card
# "Sevdim": the first of the two pills, on the row 124 pt above the window's bottom.
xdotool mousemove $((cx + 160)) $((cy + 430 - 124)) click 1
sleep 0.5
shot b-liked
for _ in $(seq 1 100); do [ "$(events liked)" = 1 ] && break; sleep 0.1; done
[ "$(events liked)" = 1 ] || fail "the backend holds $(events liked) liked events"
reminders b | grep -q '"done":true' || fail "the liked letter is not done"
sleep 1
shot a-told

echo "--- 3: B's letters wait sealed"
user_quit b
sed -i 's/^\[General\]$/[General]\nalwaysSeal=true/' "$work/b/config/Zinvo/zinvo.ini"
user_start b
sleep 3
user_quit a
user_start a --send-note "Toplantın bitince ara beni"
until_letter b "Toplantın bitince" || fail "B did not receive the second note"
for _ in $(seq 1 50); do reminders b | grep -q '"sealed":true' && break; sleep 0.1; done
reminders b | grep -q '"sealed":true' || fail "the letter was not sealed"
sleep 1
shot b-sealed
# The envelope sits 12 pt in from the shelf's left and 4 pt above the bottom.
height=$(xdotool getdisplaygeometry | cut -d' ' -f2)
xdotool mousemove 69 $((height - 45)) click 1
sleep 0.9
shot b-opening
sleep 2
shot b-opened
read -r cx cy < <(card_of b) || fail "the sealed letter did not open on a reading card"
reminders b | grep -q '"sealed":false' || fail "the opened letter is still sealed"

echo "--- 4: B answers on the card"
# A click on the letter's paper opens the reply field; Enter sends.
xdotool mousemove $((cx + 230)) $((cy + 430 - 281)) click 1
sleep 0.8
xdotool type --delay 40 "Tamam, sekizde"
shot b-reply
xdotool key Return
sleep 1
shot b-replied
for _ in $(seq 1 100); do [ "$(events reply)" = 1 ] && break; sleep 0.1; done
[ "$(events reply)" = 1 ] || fail "the backend holds $(events reply) reply events"
reminders b | grep -qF '"reply":"Tamam, sekizde"' || fail "the reply is not stored on the letter"
echo "ok"
