#!/usr/bin/env bash
# A letter from the letter paper reaches the partner's installation through
# the local backend, driven with xdotool:
#   1. A and B pair through their pairing windows;
#   2. A opens the letter paper ("--paper"), types a letter and sends it with
#      Ctrl + Return: B's store holds it as a partner note with that text;
#   3. A opens the paper again and draws with the mouse only: B's store holds
#      a partner note with strokes and the writing area's canvas, and B's
#      screen shows the card once it is delivered.
# Every screen is photographed into $ZINVO_E2E_SHOTS when it is set.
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
  for user in a b; do
    mkdir -p "$work/$user/config/Zinvo"
    printf '[General]\nbackendURL=%s\n' "$backend_address" >"$work/$user/config/Zinvo/zinvo.ini"
  done
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
shots=${ZINVO_E2E_SHOTS:-}
declare -A pid
trap 'for p in "${pid[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for user in a b; do echo "--- $user"; cat "$work/$user.out" 2>/dev/null; reminders "$user"; done
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/letter-$1.png"; }; }
setting() { sed -n "s/^$2=//p" "$work/$1/config/Zinvo/zinvo.ini"; }
reminders() { cat "$work/$1/data/VendrixPrototype/reminders.json" 2>/dev/null || true; }

start() {  # user [args]
  local user=$1
  shift
  HOME=$work/$user XDG_CONFIG_HOME=$work/$user/config XDG_DATA_HOME=$work/$user/data \
    LANG=tr_TR.UTF-8 "$zinvo" --mute "$@" >>"$work/$user.out" 2>&1 &
  pid[$user]=$!
}
window_of() {  # pid width
  for _ in $(seq 1 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = "$2" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
inside_origin() {
  LC_ALL=C xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
focus() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; sleep 0.3; }
until_set() {  # user key value
  for _ in $(seq 1 120); do [ "$(setting "$1" "$2")" = "$3" ] && return 0; sleep 0.1; done
  return 1
}
until_received() {  # user pattern
  for _ in $(seq 1 150); do reminders "$1" | grep -q "$2" && return 0; sleep 0.1; done
  return 1
}

echo "--- 1: A and B pair"
start a
a=$(window_of "${pid[a]}" 440) || fail "A's pairing window did not open"
xdotool windowmove "$a" 40 120
focus "$a"
xdotool type --delay 20 "Ada"
xdotool key Tab space
sleep 1.5
read -r left top < <(inside_origin "$a")
xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
xdotool key ctrl+c
start b
b=$(window_of "${pid[b]}" 440) || fail "B's pairing window did not open"
xdotool windowmove "$b" 900 120
focus "$b"
xdotool key Tab Tab space
sleep 0.5
xdotool key ctrl+a ctrl+v Tab
xdotool type --delay 20 "Bora"
xdotool key shift+Tab Return
until_set b partnerName Ada || fail "B did not pair"
until_set a partnerName Bora || fail "A did not see B join"
focus "$b"
xdotool key Tab space  # "Başla"
sleep 0.5

echo "--- 2: a typed letter"
kill "${pid[a]}" && wait "${pid[a]}" 2>/dev/null || true
start a --paper
sheet=$(window_of "${pid[a]}" 472) || fail "the letter paper did not open"
focus "$sheet"
xdotool type --delay 25 "Aksam erken gel"
shot typed
xdotool key ctrl+Return
sleep 0.3
! xdotool search --onlyvisible --pid "${pid[a]}" 2>/dev/null | grep -qx "$sheet" ||
  fail "the sheet stayed open after Ctrl+Return"
until_received b 'Aksam erken gel' || fail "B did not receive the typed letter"
reminders b | grep -q '"partner"' || fail "the letter is no partner note at B"

echo "--- 3: a drawn letter"
kill "${pid[a]}" && wait "${pid[a]}" 2>/dev/null || true
start a --paper
sheet=$(window_of "${pid[a]}" 472) || fail "the letter paper did not open again"
focus "$sheet"
read -r left top < <(inside_origin "$sheet")
# The writing area starts 16 + 24 pt from the left and 16 + 62 pt from the top.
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
reminders b | grep -q '"canvas"' || fail "the drawn letter came without its canvas"
[ -z "$shots" ] || reminders b >"$shots/letter-received.json"
sleep 3
shot received
echo "ok"
