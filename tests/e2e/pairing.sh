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
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=pairing
# A character chosen, so the pairing window is the first to open.
for user in a b; do user_profile $user avatar.mine=cat; done

echo "--- 1: A invites"
user_start a
a=$(pair_window a) || fail "A's pairing window did not open"
xdotool windowmove "$a" 40 120
focus "$a"
shot a-choose
xdotool type --delay 20 "Ada"
xdotool key Tab space
sleep 1.5
shot a-invite
# The link sits under the logo and the title; three clicks select its line.
read -r left top < <(origin "$a")
xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
xdotool key ctrl+c
shot a-link-selected
until_setting a myName Ada || fail "A's name was not stored"

echo "--- 2: B joins"
user_start b
b=$(pair_window b) || fail "B's pairing window did not open"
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
until_setting b partnerName Ada || fail "B did not pair"
sleep 0.5
shot b-paired

echo "--- 3: both paired"
until_setting a partnerName Bora || fail "A did not see B join"
sleep 0.5
shot a-paired
[ "$(setting b myName)" = Bora ] || fail "B's name was not stored"
focus "$b"
xdotool key Tab space  # "Başla"
b_open() { window_now "${pid_of[b]}" '^Zinvo$' 440 >/dev/null; }
for _ in $(seq 1 50); do b_open || break; sleep 0.1; done
! b_open || fail "Başla did not close B's window"
echo "ok"
