#!/usr/bin/env bash
# A letter from the letter paper reaches the partner's installation through
# the local backend, driven with xdotool:
#   1. A and B pair through their pairing windows;
#   2. A opens the letter paper ("--paper"), types a letter and sends it with
#      Ctrl + Return: the sheet closes and B's store holds a partner note with
#      that text;
#   3. A opens the paper again and draws with the mouse only: B's store holds
#      a partner note with strokes and the writing area's canvas, and B's
#      screen shows the card writing the ink.
# Screens are photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=letter
pair_profiles
fail() {
  echo "FAIL: $*"
  user_outputs
  for user in a b; do
    echo "--- $user's reminders"
    reminders "$user"
  done
  exit 1
}
# The letter panel: the sheet and its shadow margin, 472 points wide.
sheet_of() { window "${pid_of[$1]}" '' 472; }
until_received_now() { reminders "$1" | grep -q "$2"; }
until_received() { wait_for 150 0.1 until_received_now "$@"; }  # user pattern
# A again, with the letter paper open.
restart_a_with_paper() {
  user_quit a || true
  user_start a --paper
}

echo "--- 1: A and B pair"
pair_two || fail "the two did not pair"
sleep 1

echo "--- 2: a typed letter"
restart_a_with_paper
sheet=$(sheet_of a) || fail "the letter paper did not open"
focus "$sheet"
xdotool type --delay 25 "Aksam erken gel"
shot typed
xdotool key ctrl+Return
sleep 0.3
! xdotool search --onlyvisible --pid "${pid_of[a]}" 2>/dev/null | grep -qx "$sheet" ||
  fail "the sheet stayed open after Ctrl+Return"
until_received b 'Aksam erken gel' || fail "B did not receive the typed letter"
reminders b | grep -q '"partner"' || fail "the letter is no partner note at B"
sleep 12  # B reads the typed letter; its card leaves by itself

echo "--- 3: a drawn letter"
restart_a_with_paper
sheet=$(sheet_of a) || fail "the letter paper did not open again"
focus "$sheet"
read -r left top < <(origin "$sheet")
x=$((left + 100)) y=$((top + 200))
xdotool mousemove "$x" "$y" mousedown 1
for i in $(seq 1 12); do
  xdotool mousemove $((x + i * 15)) $((y + (i % 2) * 30))
  sleep 0.03
done
xdotool mouseup 1
sleep 0.2
shot drawn
xdotool key ctrl+Return
until_received b '"strokes"' || fail "B did not receive the drawn letter"
reminders b | grep -q '"canvas":\[392,282\]' || fail "the drawn letter came without its canvas"
sleep 5
shot received
echo "ok"
