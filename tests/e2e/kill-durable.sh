#!/usr/bin/env bash
# What the user saw confirmed survives a kill, on both computers, and nothing
# arrives twice. A and B pair; then, round after round, one of them does one
# thing and waits for what tells the user it is done:
#   - A sends a letter on its letter paper (the sheet closes);
#   - B sends one, so that A receives it (the sheet closes);
#   - A adds an entry to the shared list (the field empties, "LIST entry saved");
#   - A flips the switch of the edge button among the settings;
# and A or B is killed, by SIGKILL or by the SIGTERM of a logout, at a random
# moment within a second of it. The killed program starts again, and then:
#   - the sender's history holds every letter whose sheet closed, and the
#     receiver's store holds each of them exactly once;
#   - both lists hold every saved entry exactly once;
#   - the switch is as it was flipped (a SIGKILL within 0.1 s of the click
#     may take it: a switch is not a confirmation, the logout's SIGTERM may not).
# The rounds go through every thing, signal and program: ZINVO_KILL_ROUNDS of
# them (8 unless set; 40 gives 20 of each signal, and every combination).
set -euo pipefail
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=kill-durable
pair_profiles
rounds=${ZINVO_KILL_ROUNDS:-8}
fail() {
  echo "FAIL: $*"
  shot failed
  user_outputs
  for user in a b; do
    echo "--- $user's reminders"
    reminders "$user"
    echo "--- $user's list"
    cat "$(user_data "$user")/sharedList.json" 2>/dev/null || true
  done
  exit 1
}
sheet_of() { window "${pid_of[$1]}" '' 472; }
other() { if [ "$1" = a ]; then echo b; else echo a; fi; }
running() { kill -0 "${pid_of[$1]}" 2>/dev/null; }
# How often USER's store holds the partner's letter TEXT.
stored_count() {  # user text
  python3 - "$(user_data "$1")/reminders.json" "$2" <<'PY'
import json, sys
try:
    items = json.load(open(sys.argv[1]))
except FileNotFoundError:
    items = []
print(sum(1 for r in items if r.get("kind") == "partner" and r.get("text") == sys.argv[2]))
PY
}
stored_once() { [ "$(stored_count "$1" "$2")" = 1 ]; }
# How often USER's list holds the entry TEXT.
listed_count() {  # user text
  python3 - "$(user_data "$1")/sharedList.json" "$2" <<'PY'
import json, sys
try:
    items = json.load(open(sys.argv[1]))
except FileNotFoundError:
    items = []
print(sum(1 for r in items if r.get("text") == sys.argv[2]))
PY
}
listed_once() { [ "$(listed_count "$1" "$2")" = 1 ]; }
# "Mektup 1" but not "Mektup 12".
in_history() { grep -qE "$2([^0-9]|$)" "$work/$1/config/Zinvo/zinvo.ini"; }
saved_entries() { grep -c "LIST entry saved" "$work/a.out" || true; }
more_saved() { [ "$(saved_entries)" -gt "$1" ]; }
kill_user() {  # user signal
  local pid=${pid_of[$1]}
  kill -s "$2" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
start_plain() {  # user
  running "$1" && return 0
  user_start "$1"
  sleep 1
}
restart() {  # user arg...
  local user=$1
  shift
  ! running "$user" || user_quit "$user" || true
  user_start "$user" "$@"
}

echo "--- A and B pair"
pair_two || fail "the two did not pair"
sleep 1

sheet_gone() { ! xdotool search --onlyvisible --pid "${pid_of[$1]}" 2>/dev/null | grep -qx "$2"; }
send_letter() {  # sender text
  local sheet
  restart "$1" --paper
  sheet=$(sheet_of "$1") || fail "$1's letter paper did not open"
  focus "$sheet"
  xdotool type --delay 20 "$2"
  xdotool key ctrl+Return
  # The sheet closing is what tells the user the letter went.
  wait_for 100 0.02 sheet_gone "$1" "$sheet" || fail "$1's sheet stayed open"
}
add_entry() {  # text
  local box before left top
  restart a
  sleep 1
  xdotool key ctrl+alt+l
  box=$(window "${pid_of[a]}" '' 500 600) || fail "A's list did not open"
  focus "$box"
  read -r left top < <(origin "$box")
  xdotool mousemove $((left + 200)) $((top + 124)) click 1  # the field
  before=$(saved_entries)
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for 250 0.02 more_saved "$before" || fail "A's entry was not saved"
}
# Where the edge button's switch sits inside the settings page.
switch_x=657 switch_y=419
flip_switch() {  # sets value to what the switch was flipped to
  local home left top
  restart a --home --home-page Ayarlar
  home=$(window "${pid_of[a]}" '^Zinvo$' 720) || fail "A's settings did not open"
  focus "$home"
  read -r left top < <(origin "$home")
  # On unless switched off.
  value=false
  [ "$(setting a edgeBadge)" != false ] || value=true
  sleep 0.5
  shot "switch-$round"
  xdotool mousemove $((left + switch_x)) $((top + switch_y)) click 1
}

declare -A letter_from=() entries=() switch_value=()
actions=(letter-a list letter-b switch)
for round in $(seq 1 "$rounds"); do
  i=$((round - 1))
  action=${actions[$((i % 4))]}
  signal=TERM
  [ $((i / 4 % 2)) = 0 ] || signal=KILL
  victim=a
  [ $(((i / 4 + i / 8) % 2)) = 0 ] || victim=b
  start_plain a
  start_plain b
  echo "--- round $round: $action, $victim gets SIG$signal"
  case $action in
    letter-*)
      sender=${action#letter-}
      text="Mektup $round"
      send_letter "$sender" "$text"
      letter_from[$text]=$sender
      ;;
    list)
      text="Liste $round"
      add_entry "$text"
      entries[$text]=1
      ;;
    switch)
      flip_switch
      ;;
  esac
  pause="0.$((RANDOM % 10))"
  sleep "$pause"
  kill_user "$victim" "$signal"
  if [ "$action" = switch ]; then
    # A SIGKILL in the writer's first moments may take a switch; a SIGTERM never.
    if [ "$signal" = TERM ] || [ "$victim" = b ] || [ "$pause" != 0.0 ]; then
      switch_value[$round]=$value
    fi
  fi
  user_start "$victim"
  sleep 1
  start_plain "$(other "$victim")"
  case $action in
    letter-*)
      receiver=$(other "$sender")
      wait_for 300 0.1 stored_once "$receiver" "$text" ||
        fail "$receiver holds \"$text\" $(stored_count "$receiver" "$text") times"
      in_history "$sender" "$text" || fail "$sender's history lost \"$text\""
      ;;
    list)
      for user in a b; do
        wait_for 300 0.1 listed_once "$user" "$text" ||
          fail "$user's list holds \"$text\" $(listed_count "$user" "$text") times"
      done
      ;;
    switch)
      if [ -n "${switch_value[$round]:-}" ]; then
        until_setting a edgeBadge "${switch_value[$round]}" ||
          fail "the switch is $(setting a edgeBadge), not ${switch_value[$round]}"
      fi
      ;;
  esac
done

echo "--- in the end"
restart a
restart b
sleep 5
for text in "${!letter_from[@]}"; do
  sender=${letter_from[$text]}
  receiver=$(other "$sender")
  stored_once "$receiver" "$text" ||
    fail "$receiver holds \"$text\" $(stored_count "$receiver" "$text") times"
  in_history "$sender" "$text" || fail "$sender's history lost \"$text\""
done
for text in "${!entries[@]}"; do
  for user in a b; do
    listed_once "$user" "$text" || fail "$user's list holds \"$text\" $(listed_count "$user" "$text") times"
  done
done
echo ok
