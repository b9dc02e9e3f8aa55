#!/usr/bin/env bash
# What the user saw confirmed survives a kill, on both computers, and nothing
# arrives twice: A and B pair; then, round after round, A writes a letter on
# its letter paper and sends it (the sheet closes), and A or B is killed (by
# SIGKILL or by the SIGTERM of a logout) at a random moment within a second.
# After each round the killed program starts again, and in the end:
#   - A's history holds every letter whose sheet closed;
#   - B's store holds each of them exactly once.
# It runs by hand, with the number of rounds in ZINVO_KILL_ROUNDS (each a few
# seconds; 40 gives 20 of each signal); without it the script reports itself
# skipped.
set -euo pipefail
[ -n "${ZINVO_KILL_ROUNDS:-}" ] || { echo "skipped: set ZINVO_KILL_ROUNDS"; exit 77; }
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=kill-durable
pair_profiles
rounds=$ZINVO_KILL_ROUNDS
fail() {
  echo "FAIL: $*"
  user_outputs
  for user in a b; do
    echo "--- $user's reminders"
    reminders "$user"
  done
  exit 1
}
sheet_of() { window "${pid_of[$1]}" '' 472; }
# How often B's store holds the letter TEXT.
stored_count() {
  python3 - "$(user_data b)/reminders.json" "$1" <<'PY'
import json, sys
try:
    items = json.load(open(sys.argv[1]))
except FileNotFoundError:
    items = []
print(sum(1 for r in items if r.get("kind") == "partner" and r.get("text") == sys.argv[2]))
PY
}
stored_once() { [ "$(stored_count "$1")" = 1 ]; }
kill_user() {  # user signal
  local pid=${pid_of[$1]}
  kill -s "$2" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

echo "--- A and B pair"
pair_two || fail "the two did not pair"
sleep 1
user_quit a || true

sheet_gone() { ! xdotool search --onlyvisible --pid "${pid_of[a]}" 2>/dev/null | grep -qx "$1"; }
in_history() { grep -qF "$1" "$work/a/config/Zinvo/zinvo.ini"; }

for round in $(seq 1 "$rounds"); do
  text="Mektup $round"
  signal=KILL
  [ $((round % 2)) = 0 ] || signal=TERM
  victim=a
  [ $(((round - 1) / 2 % 2)) = 0 ] || victim=b
  echo "--- round $round: $text, $victim gets SIG$signal"
  user_start a --paper
  sheet=$(sheet_of a) || fail "the letter paper did not open"
  focus "$sheet"
  xdotool type --delay 20 "$text"
  xdotool key ctrl+Return
  # The sheet closing is what tells the user the letter went.
  wait_for 100 0.02 sheet_gone "$sheet" || fail "the sheet stayed open"
  sleep "0.$((RANDOM % 10))"
  kill_user "$victim" "$signal"
  user_start "$victim"
  wait_for 300 0.1 stored_once "$text" ||
    fail "B holds \"$text\" $(stored_count "$text") times"
  in_history "$text" || fail "A's history lost \"$text\""
  user_quit a || true
done

echo "--- in the end"
user_start a
sleep 3
for round in $(seq 1 "$rounds"); do
  text="Mektup $round"
  [ "$(stored_count "$text")" = 1 ] || fail "B holds \"$text\" $(stored_count "$text") times"
  in_history "$text" || fail "A's history lost \"$text\""
done
echo ok
