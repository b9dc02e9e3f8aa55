#!/usr/bin/env bash
# A partner's steady stream against a long shared history: B keeps 10,000
# letters and 1,000 list entries when A sends 2,000 short notes in 24 s, then
# 150 notes and 150 list entries of 100 kB each. B's main loop answers every
# hand-over on its local socket within 100 ms throughout, and what B keeps of
# it all stays within its caps: an arrival costs work in proportion to itself,
# not to everything stored.
set -euo pipefail
source "$(dirname "$0")/../support/desktop.sh"
source "$(dirname "$0")/../support/watch.sh"
desktop_session "$@"
shot_prefix=history-flood

a=$(backend_signup)
b=$(backend_signup)
a_token=$(jq -r .access_token <<<"$a")
a_id=$(jq -er .user.id <<<"$a") || fail "no account for A"
couple=$(backend_couple "$a" "$b") || fail "pairing through the backend"

row() {  # kind payload
  printf '{"couple_id":"%s","sender":"%s","kind":"%s","payload":%s}\n' "$couple" "$a_id" "$1" "$2"
}
short_notes() {  # 2,000 in 24 s
  local i
  for i in $(seq 1 2000); do row note "{\"text\":\"Not $i\"}"; done
  echo 24 >&3
}
long_ones() {  # 150 notes and 150 list entries of 100 kB, in 10 s
  local i long
  long=$(head -c 100000 /dev/zero | tr '\0' 'a')
  for i in $(seq 1 150); do
    row note "{\"text\":\"Uzun $i $long\"}"
    row list "{\"text\":\"Madde $i $long\",\"ref\":\"$(cat /proc/sys/kernel/random/uuid)\"}"
  done
  echo 10 >&3
}

# B's installation with its history; letters come sealed, so that none holds
# the stage until it is read.
user_profile b introPlayed=true introShown=true avatar.mine=cat nightQuiet=false alwaysSeal=true
user_signed_in b "$b"
data=$(user_data b)
HOME=$work/b XDG_CONFIG_HOME=$work/b/config XDG_DATA_HOME=$work/b/data QT_QPA_PLATFORM=offscreen \
  "$(dirname "$zinvo")/../bench/HistoryGrowth" 10000 --fill --entries 1000 ||
  fail "the history could not be written"
user_start b --dev
sleep 8  # signed in, paired, on the realtime channel and done with the history
pid=${pid_of[b]}
ping_watch b "$work/pings" || fail "B does not listen on its local socket"
sleep 1
[ "$(largest "$work/pings")" -lt 10000 ] || fail "B does not answer on its local socket"
before=$(du -sb "$work/b" | cut -f1)

for send in short_notes long_ones; do
  echo "--- $send"
  : >"$work/pings"
  "$send" 3>"$work/seconds" >"$work/rows"
  partner_send "$a_token" "$(cat "$work/seconds")" <"$work/rows" || fail "$send: the backend refused a row"
  sleep 3  # what the last rows set off
  stall=$(largest "$work/pings")
  echo "longest wait for an answer ${stall} ms"
  [ "$stall" -le 100 ] || fail "$send: B's main loop stalled for $stall ms"
done
shot after

echo "--- what B keeps stays within its caps"
sleep 2
grew=$(($(du -sb "$work/b" | cut -f1) - before))
echo "B's files grew by $grew bytes"
# At most 1,000 unopened notes of at most 10,000 characters, and 500 for an
# entry, each file with its previous copy: far below the 45 MB sent.
[ "$grew" -lt 25000000 ] || fail "B's files grew by $grew bytes"
kept=$(jq '[.[] | select(.kind == "partner" and (.done | not))] | length' "$data/reminders.json")
echo "unopened notes kept: $kept"
[ "$kept" -le 1000 ] || fail "$kept unopened notes kept"
echo "ok"
