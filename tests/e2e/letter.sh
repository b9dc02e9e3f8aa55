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
zinvo=$1 xsession=$2
source "$(dirname "$0")/../support/pair-two.sh"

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
  pair_profiles "$work" "$backend_address"
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
shots=${ZINVO_E2E_SHOTS:-}
trap 'for p in "${pair_pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
reminders() { cat "$work/$1/data/VendrixPrototype/reminders.json" 2>/dev/null || true; }
fail() {
  echo "FAIL: $*"
  for user in a b; do
    echo "--- $user"
    cat "$work/$user.out" 2>/dev/null
    reminders "$user"
  done
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/letter-$1.png"; }; }
# The letter panel: the sheet and its shadow margin, 472 points wide.
sheet_of() {  # pid
  for _ in $(seq 1 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = 472 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
inside_origin() {
  LC_ALL=C xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
focus() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; sleep 0.3; }
until_received() {  # user pattern
  for _ in $(seq 1 150); do reminders "$1" | grep -q "$2" && return 0; sleep 0.1; done
  return 1
}
# A again, with the letter paper open.
restart_a_with_paper() {
  kill "${pair_pids[0]}" && wait "${pair_pids[0]}" 2>/dev/null || true
  pair_start "$zinvo" "$work" a --paper
  pair_pids[0]=${pair_pids[-1]}
  unset 'pair_pids[-1]'
}

echo "--- 1: A and B pair"
pair_two "$zinvo" "$work" || fail "the two did not pair"
sleep 1

echo "--- 2: a typed letter"
restart_a_with_paper
sheet=$(sheet_of "${pair_pids[0]}") || fail "the letter paper did not open"
focus "$sheet"
xdotool type --delay 25 "Aksam erken gel"
shot typed
xdotool key ctrl+Return
sleep 0.3
! xdotool search --onlyvisible --pid "${pair_pids[0]}" 2>/dev/null | grep -qx "$sheet" ||
  fail "the sheet stayed open after Ctrl+Return"
until_received b 'Aksam erken gel' || fail "B did not receive the typed letter"
reminders b | grep -q '"partner"' || fail "the letter is no partner note at B"
sleep 12  # B reads the typed letter; its card leaves by itself

echo "--- 3: a drawn letter"
restart_a_with_paper
sheet=$(sheet_of "${pair_pids[0]}") || fail "the letter paper did not open again"
focus "$sheet"
read -r left top < <(inside_origin "$sheet")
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
