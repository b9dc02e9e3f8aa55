#!/usr/bin/env bash
# Two users on one desktop, each with a profile of their own, pair through
# their pairing windows against the local backend, driven with xdotool:
#   1. A starts unpaired, so its pairing window opens by itself; A types a
#      name and creates an invitation, then selects the link and copies it;
#   2. B's window opens the same way; B presses "Davetim var", tries a code
#      that does not exist (the refusal stays on screen), pastes A's link
#      and joins;
#   3. both windows show the paired screen, each profile knows the other's
#      name, and "Başla" closes B's window.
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
    # A character chosen, so the pairing window is the first to open.
    printf '[General]\nbackendURL=%s\navatar.mine=cat\n' "$backend_address" >"$work/$user/config/Zinvo/zinvo.ini"
  done
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
shots=${ZINVO_E2E_SHOTS:-}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for user in a b; do echo "--- $user"; cat "$work/$user.out" 2>/dev/null; done
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/pairing-$1.png"; }; }
setting() { sed -n "s/^$2=//p" "$work/$1/config/Zinvo/zinvo.ini"; }

start() {  # user
  HOME=$work/$1 XDG_CONFIG_HOME=$work/$1/config XDG_DATA_HOME=$work/$1/data LANG=tr_TR.UTF-8 \
    "$zinvo" --mute >"$work/$1.out" 2>&1 &
  pids+=($!)
}
# The user's pairing window: the 440-point-wide window of that process.
window_of() {  # pid
  for _ in $(seq 1 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Zinvo$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = 440 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
# The window's inside (without the frame) on the screen.
inside_origin() {
  LC_ALL=C xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
focus() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; sleep 0.3; }
until_set() {  # user key value
  for _ in $(seq 1 120); do [ "$(setting "$1" "$2")" = "$3" ] && return 0; sleep 0.1; done
  return 1
}

echo "--- 1: A invites"
start a
a=$(window_of "${pids[0]}") || fail "A's pairing window did not open"
xdotool windowmove "$a" 40 120
focus "$a"
shot a-choose
xdotool type --delay 20 "Ada"
xdotool key Tab space
sleep 1.5
shot a-invite
# The link sits under the logo and the title; three clicks select its line.
read -r left top < <(inside_origin "$a")
xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
xdotool key ctrl+c
shot a-link-selected
until_set a myName Ada || fail "A's name was not stored"

echo "--- 2: B joins"
start b
b=$(window_of "${pids[1]}") || fail "B's pairing window did not open"
xdotool windowmove "$b" 900 120
focus "$b"
xdotool key Tab Tab space  # past the name and "Davet linki oluştur" to "Davetim var"
sleep 0.5
xdotool type --delay 20 "ZZZZZZ"
xdotool key Return
sleep 1.5
shot b-refused
xdotool key ctrl+a ctrl+v Tab
xdotool type --delay 20 "Bora"
shot b-join
xdotool key shift+Tab Return
until_set b partnerName Ada || fail "B did not pair"
sleep 0.5
shot b-paired

echo "--- 3: both paired"
until_set a partnerName Bora || fail "A did not see B join"
sleep 0.5
shot a-paired
[ "$(setting b myName)" = Bora ] || fail "B's name was not stored"
focus "$b"
xdotool key Tab space  # "Başla"
b_open() {
  [ -n "$(xdotool search --all --onlyvisible --pid "${pids[1]}" --name '^Zinvo$' 2>/dev/null | while read -r w; do eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" = 440 ] && echo "$w"; done)" ]
}
for _ in $(seq 1 50); do b_open || break; sleep 0.1; done
! b_open || fail "Başla did not close B's window"
echo "ok"
