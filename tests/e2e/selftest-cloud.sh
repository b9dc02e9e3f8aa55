#!/usr/bin/env bash
# The cloud self-test as two installations against one local backend: A runs
# "--cloud-test DIR", B joins with the code A wrote and sends a note. A answers
# it with a heart, reports the pair, moves in noughts and crosses and adds a
# goal that reach B through the shared state, prints its board and list, and
# finally leaves and writes done.txt. The code file is the owner's alone, and
# no line carries a token.
set -euo pipefail
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
cloud=$work/cloud
mkdir -p "$cloud"
pair_profiles

echo "--- A starts the self-test"
start=$(date +%s)
user_start a --cloud-test "$cloud" --quit-after 42
for _ in $(seq 1 200); do [ -s "$cloud/code.txt" ] && break; sleep 0.1; done
grep -qx "CLOUD CODE ready" "$work/a.out" || fail "no code"
code=$(cat "$cloud/code.txt")
[[ $code =~ ^[A-Z0-9]{6}$ ]] || fail "code.txt holds '$code'"
[ "$(stat -c %a "$cloud/code.txt")" = 600 ] || fail "code.txt mode $(stat -c %a "$cloud/code.txt")"

echo "--- B joins with the code"
user_start b
b=$(pair_window b) || fail "no pairing window on B"
focus "$b"
xdotool key Tab Tab space  # past the name and "Davet linki oluştur" to "Davetim var"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 "$code"
xdotool key Tab
xdotool type --delay 20 "Bora"
xdotool key shift+Tab Return
until_setting b partnerName Mac || fail "B did not join"
user_quit b

echo "--- B sends a note"
user_start b --snapshot "$work/b-snaps" --send-note "Akşama görüşürüz"
mkdir -p "$work/b-snaps"
goal=
for _ in $(seq 1 300); do
  [ -n "$goal" ] || ! setting b goals | grep -q "Test tatil" || goal=yes
  [ -n "$goal" ] && grep -q "^scene start: HeartScene" "$work/b.out" && break
  sleep 0.1
done
[ -n "$goal" ] || fail "A's goal did not reach B"
grep -q "^scene start: HeartScene" "$work/b.out" || fail "B got no heart"
games=$(setting b games)
[[ $games == *'board\":[\"partner\",null,null,null,null,null,null,null,null]'* ]] ||
  fail "A's move did not reach B: ${games:0:200}"

echo "--- A finishes"
wait "${pid_of[a]}" || fail "A exited with $?"
echo "A ran $(($(date +%s) - start)) s"
a=$(grep -Ev '^(snapshot |RT <- )' "$work/a.out")
printf '%s\n' "$a"
line() { grep -qxF -- "$1" <<<"$a" || fail "no line: $1"; }
line "CLOUD RECEIVED note"
line "CLOUD SENT heart"
[ "$(grep -cx "CLOUD SENT heart" <<<"$a")" = 1 ] || fail "not one heart for one note"
grep -qE '^CLOUD status: paired live: (true|false)$' <<<"$a" || fail "no paired status"
line "SYNC app xox board: B........ turn: partner"
line "SYNC app list: []"
line "CLOUD left"
[ "$(cat "$cloud/done.txt")" = ok ] || fail "done.txt"
# Nothing secret on A's lines: not its session's tokens, not the backend key.
session=$(user_data a)/test.session.json
[ -f "$session" ] || fail "no session on the test profile"
for field in accessToken refreshToken; do
  token=$(jq -r ".$field" "$session")
  [ -n "$token" ] && [ "$token" != null ] || fail "no $field"
  ! grep -qF "$token" "$work/a.out" || fail "a line carries the $field"
done
! grep -q "zinvo_local_pk_" "$work/a.out" || fail "a line carries the key"
echo ok
