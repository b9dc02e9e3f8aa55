#!/usr/bin/env bash
# A loving partner's evening, caught up later: A paces noted knocks, gifts,
# clips and list entries as A's program would (each kind slower than its send
# gate), first while B's program is closed, then while B is snoozed. Every
# note, gift, clip and entry reaches B once, in the order A sent them, though
# each batch arrives at once; and a heart A sends right after the replay
# plays within 5 s, not behind the scenes of the batch.
# The screen is photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/desktop.sh"
source "$(dirname "$0")/../support/watch.sh"
desktop_session "$@"
shot_prefix=catch-up

a=$(backend_signup)
b=$(backend_signup)
a_token=$(jq -r .access_token <<<"$a")
a_id=$(jq -er .user.id <<<"$a") || fail "no account for A"
couple=$(backend_couple "$a" "$b") || fail "pairing through the backend"

row() {  # kind payload
  printf '{"couple_id":"%s","sender":"%s","kind":"%s","payload":%s}\n' "$couple" "$a_id" "$1" "$2"
}
round() {  # n: one of each, sent together
  row knock "{\"text\":\"Not $1\"}"
  row surprise "{\"text\":\"Hediye $1\"}"
  row clip "{\"text\":\"Pano $1\"}"
  row list "{\"text\":\"Madde $1\",\"ref\":\"$(cat /proc/sys/kernel/random/uuid)\"}"
}
# Three rounds, each 31 s after the last: slower than the gifts' 30 s gate.
paced() {  # first round
  local i
  for i in $(seq "$1" $(($1 + 2))); do
    round "$i" | partner_send "$a_token" 0 || fail "the backend refused round $i"
    [ "$i" = $(($1 + 2)) ] || sleep 31
  done
}
# What B keeps of each kind, in the order B shows it: letters, gifts and
# list entries' notices by the date they carry; the drawer holds the newest first.
kept() {  # word
  local data
  data=$(user_data b)
  case $1 in
    Not) jq -r '[.[] | select(.text | test("^Not "))] | sort_by(.due) | .[].text' \
      "$data/reminders.json" 2>/dev/null ;;
    Hediye) jq -r 'sort_by(.date) | .[].text' "$data/gifts.json" 2>/dev/null ;;
    Madde) jq -r '[.[] | select(.kind == "list")] | sort_by(.due) | .[].text' \
      "$data/reminders.json" 2>/dev/null ;;
    *) grep -aoh "$1 [0-9]*" "$data/sharedDrawer.json" 2>/dev/null | awk '!seen[$0]++' | tac ;;
  esac | tr '\n' ' '
}
every_kept() {  # from to
  local word want i
  for word in Not Hediye Pano Madde; do
    want=""
    for i in $(seq "$1" "$2"); do want+="$word $i "; done
    [ "$(kept "$word")" = "$want" ] || return 1
  done
}
report() {
  local word
  for word in Not Hediye Pano Madde; do echo "$word: $(kept "$word")"; done
}

user_profile b introPlayed=true introShown=true avatar.mine=cat nightQuiet=false
user_signed_in b "$b"
# B knows the pair before it is closed: a pair seen for the first time skips its history.
user_start b --dev
sleep 6
user_quit b

echo "--- B closed while A sends"
paced 1
user_start b --dev
wait_for 60 1 every_kept 1 3 || { report; fail "not everything A sent while B was closed is on B"; }
report
shot after-launch

echo "--- B snoozed while A sends"
# Let the stage play out what the launch brought before B quits.
sleep 8
user_quit b
until=$(date -u -d '+75 seconds' +%Y-%m-%dT%H:%M:%SZ)
sed -i "/^\[General\]/a snoozeUntil=$until" "$work/b/config/Zinvo/zinvo.ini"
user_start b --dev
sleep 6  # signed in and on the realtime channel
marker=$(wc -l <"$work/b.out")
paced 4
scenes() { tail -n +"$((marker + 1))" "$work/b.out" | grep -c '^scene start: ' || true; }
[ "$(scenes)" = 0 ] || fail "a scene played while B was snoozed"
# The replay comes at the first half-minute tick after the snooze ends.
wait_for 120 0.5 bash -c "[ \"\$(tail -n +$((marker + 1)) '$work/b.out' | grep -c '^scene start: ')\" -gt 0 ]" ||
  fail "nothing was replayed after the snooze"
sleep 1

echo "--- a heart right after the replay"
start=$(wc -l <"$work/b.out")
sent=$(date +%s.%N)
row heart '{}' | partner_send "$a_token" 0
heart() { tail -n +"$((start + 1))" "$work/b.out" | grep -q '^scene start: HeartScene$'; }
wait_for 100 0.1 heart || fail "the heart did not play"
took=$(echo "$(date +%s.%N) - $sent" | bc)
echo "the heart played after $took s"
shot heart
(($(echo "$took <= 5" | bc))) || fail "the heart took $took s"

wait_for 60 1 every_kept 1 6 || { report; fail "not everything A sent during the snooze is on B"; }
report
echo "ok"
