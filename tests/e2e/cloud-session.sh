#!/usr/bin/env bash
# With the cloud self-test switch on ("--cloud-test"), zinvo prints its cloud
# client's lines against the local backend, whose tokens live 100 s so that
# every launch also renews its session:
#   1. a fresh profile signs up, renews, and reports "unpaired";
#   2. a launch with the stored session renews it silently;
#   3. a launch whose stored refresh token was already used is refused
#      ("SESSION rejected: ... already_used"), signs up as a new user and
#      reports "unpaired";
#   4. a launch with the backend gone reports "cloud refresh error:" and stays
#      "offline".
# No line carries a token, and the session file is the owner's alone.
set -euo pipefail
zinvo=$1 xsession=$2
backend=$(dirname "$zinvo")/../backend/zinvo-backend
source "$(dirname "$0")/../support/backend.sh"
home=$(mktemp -d)
cleanup() {
  backend_stop
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8
mkdir -p "$XDG_CONFIG_HOME/Zinvo"

backend_start "$backend" "$home/backend" --token-lifetime 100 || exit 1
printf '[General]\nbackendURL=%s\n' "$backend_address" >"$XDG_CONFIG_HOME/Zinvo/zinvo.ini"

session=$XDG_DATA_HOME/VendrixPrototype/test.session.json
all=""
out=""
run() {
  # Ends before the self-test leaves and invites (at 3 s): only the session is checked.
  out=$("$xsession" "$zinvo" --mute --cloud-test "$home/cloud" --quit-after 2.8 2>&1)
  printf '%s\n' "$out" | grep -E '^(CLOUD|SESSION|RT|SYNC|cloud refresh error)' || true
  all+=$out$'\n'
}
field() { sed -n "s/.*\"$1\": *\"\\([^\"]*\\)\".*/\\1/p" "$2" | head -1; }
tokens() { for f in "$@"; do field accessToken "$f"; field refreshToken "$f"; done; }
fail() { echo "FAIL: $*"; exit 1; }

echo "--- 1: fresh profile"
run
grep -qx "CLOUD status: unpaired live: false" <<<"$out" || fail "no unpaired status"
[ -f "$session" ] || fail "no session file"
[ "$(stat -c %a "$session")" = 600 ] || fail "session file mode $(stat -c %a "$session")"
cp "$session" "$home/first.json"
first_user=$(field userID "$home/first.json")

echo "--- 2: stored session renewed"
run
grep -qx "CLOUD status: unpaired live: false" <<<"$out" || fail "no unpaired status"
! grep -q "^SESSION" <<<"$out" || fail "a renewal of a good token was refused"
[ "$(field userID "$session")" = "$first_user" ] || fail "the user changed"
[ "$(field refreshToken "$session")" != "$(field refreshToken "$home/first.json")" ] ||
  fail "the session was not renewed"
cp "$session" "$home/second.json"

echo "--- 3: refresh token already used"
cp "$home/first.json" "$session"
run
grep -q '^SESSION rejected: .*already_used' <<<"$out" || fail "no SESSION rejected line"
grep -qx "CLOUD status: unpaired live: false" <<<"$out" || fail "no unpaired status"
new_user=$(field userID "$session")
[ -n "$new_user" ] && [ "$new_user" != "$first_user" ] || fail "no new account"
cp "$session" "$home/third.json"

echo "--- 4: backend gone"
backend_stop
run
grep -q '^cloud refresh error: ' <<<"$out" || fail "no refresh error line"
grep -qx "CLOUD status: offline live: false" <<<"$out" || fail "no offline status"

for token in $(tokens "$home/first.json" "$home/second.json" "$home/third.json" "$session"); do
  ! grep -qF "$token" <<<"$all" || fail "a token was printed"
done
echo "ok"
