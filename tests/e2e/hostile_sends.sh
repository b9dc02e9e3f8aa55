#!/usr/bin/env bash
# What a partner's installation gone wrong (or a hostile one) can send: B's
# zinvo is paired with A through the local backend and A's rows are posted
# straight to the backend, one table row of sends after the other. While they
# arrive B's main loop must keep answering (a hand-over over its local socket
# every 50 ms, none waiting over 100 ms) and B must keep at most a handful of
# windows open; right after them a heart from A still plays within 5 s, B's
# settings stay small and B's files stay private to their owner.
# The screen is photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/desktop.sh"
source "$(dirname "$0")/../support/watch.sh"
desktop_session "$@"
shot_prefix=hostile

a=$(backend_signup)
b=$(backend_signup)
a_token=$(jq -r .access_token <<<"$a")
a_id=$(jq -er .user.id <<<"$a") || fail "no account for A"
couple=$(backend_couple "$a" "$b") || fail "pairing through the backend"

row() {  # kind [payload [photo path]]
  printf '{"couple_id":"%s","sender":"%s","kind":"%s","payload":%s%s}\n' \
    "$couple" "$a_id" "$1" "${2:-{\}}" "${3:+,\"photo_path\":\"$3\"}"
}
upload() {  # file: stores it as a photo of A's, and prints its path
  local path
  path="$couple/$(tr a-z A-Z </proc/sys/kernel/random/uuid).jpg"
  api POST "/storage/v1/object/surprises/$path" "$a_token" -H "Content-Type: image/jpeg" \
    -H "x-upsert: true" --data-binary @"$1" >/dev/null || return 1
  echo "$path"
}

# The sends, each printing its rows and the seconds to spread them over.
playful_flood() {  # 500 events of the playful and quick kinds in 10 s
  local kinds=(heart missYou goodnight knock peek window notch clip note liked sync onMyWay) i
  for i in $(seq 0 499); do
    case ${kinds[i % ${#kinds[@]}]} in
      knock) row knock "{\"text\":\"Tık $i\"}" ;;
      clip) row clip "{\"text\":\"Bağlantı $i\"}" ;;
      note) row note "{\"text\":\"Not $i\"}" ;;
      sync) row sync '{"text":"games"}' ;;
      onMyWay) row onMyWay '{"minutes":20}' ;;
      *) row "${kinds[i % ${#kinds[@]}]}" ;;
    esac
  done
  echo 10 >&3
}
list_flood() {  # 200 list entries in 4 s
  local i
  for i in $(seq 1 200); do
    row list "{\"text\":\"Madde $i\",\"ref\":\"$(cat /proc/sys/kernel/random/uuid)\"}"
  done
  echo 4 >&3
}
# Gifts of nothing but a photo: one the receiver refuses leaves nothing behind
# (words would still arrive as a note, which holds the stage until read).
hostile_photos() {  # two 14 MB "photos" that are no pictures, and a scan bomb
  local i
  for i in 1 2; do
    head -c 14000000 /dev/urandom >"$work/junk$i.jpg"
    row surprise '{}' "$(upload "$work/junk$i.jpg")"
  done
  "$(dirname "$zinvo")/../tests/e2e/zinvo-hostile-image" scans "$work/scans.jpg"
  row surprise '{}' "$(upload "$work/scans.jpg")"
  echo 2 >&3
}
sends=(playful_flood list_flood hostile_photos)

# B's installation: its settings and its stored session; developer mode
# prints the scenes as they start. Letters come sealed, so that none holds
# the stage until it is read.
user_profile b introPlayed=true introShown=true avatar.mine=cat nightQuiet=false alwaysSeal=true
user_signed_in b "$b"
data=$(user_data b)
user_start b --dev
sleep 6  # signed in, paired and on the realtime channel
pid=${pid_of[b]}
ping_watch b "$work/pings" || fail "B does not listen on its local socket"
window_watch "$pid" "$work/windows"
sleep 1
[ "$(largest "$work/pings")" -lt 10000 ] || fail "B does not answer on its local socket"
before=$(largest "$work/windows")

for send in "${sends[@]}"; do
  echo "--- $send"
  : >"$work/pings"
  : >"$work/windows"
  "$send" 3>"$work/seconds" >"$work/rows"
  partner_send "$a_token" "$(cat "$work/seconds")" <"$work/rows" || fail "$send: the backend refused a row"
  sleep 3  # what the last rows set off
  shot "$send"
  stall=$(largest "$work/pings")
  windows=$(largest "$work/windows")
  echo "longest wait for an answer ${stall} ms, most windows $windows (before: $before)"
  [ "$stall" -le 100 ] || fail "$send: B's main loop stalled for $stall ms"
  [ -n "$windows" ] || fail "$send: no window counts"
  [ "$windows" -le $((before + 8)) ] || fail "$send: B opened $windows windows"
done

echo "--- each list entry has its own notice, and each is stored"
cards=$(jq '[.[] | select(.kind == "list")] | length' "$data/reminders.json")
[ "$cards" = 200 ] || fail "$cards list notices"
entries=$(grep -o 'Madde [0-9]*' "$data/sharedList.json" | sort -u | wc -l)
[ "$entries" = 200 ] || fail "$entries list entries stored"

echo "--- B's settings stay small and its files private"
ini=$work/b/config/Zinvo/zinvo.ini
size=$(stat -c %s "$ini")
echo "settings: $size bytes"
[ "$size" -lt 1000000 ] || fail "the settings grew to $size bytes"
[ "$(stat -c %a "$ini")" = 600 ] || fail "the settings file is $(stat -c %a "$ini")"
[ "$(stat -c %a "$(dirname "$ini")")" = 700 ] || fail "the settings folder is open to others"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is $(stat -c %a "$data")"
stored=$(du -sb "$data" | cut -f1)
echo "data folder: $stored bytes"
[ "$stored" -lt 2000000 ] || fail "B keeps $stored bytes of what A sent: $(ls -l "$data")"
open=$(find "$data" -type f -perm /077 | head -n 3)
[ -z "$open" ] || fail "files open to others: $open"

echo "--- a heart afterwards"
# Whatever the sends left queued on the stage, a heart sent now plays first.
start=$(wc -l <"$work/b.out")
sent=$(date +%s.%N)
row heart | partner_send "$a_token" 0
heart() { tail -n +"$((start + 1))" "$work/b.out" | grep -q '^scene start: HeartScene$'; }
wait_for 50 0.1 heart || fail "the heart did not play"
took=$(echo "$(date +%s.%N) - $sent" | bc)
echo "the heart played after $took s"
(($(echo "$took <= 5" | bc))) || fail "the heart took $took s"
echo "ok"
