#!/usr/bin/env bash
# Two partners on two computers and the server on a third: three network
# namespaces on one bridge (10.77.0.0/24, nothing routed beyond it). The
# server host runs the backend over TLS with a certificate of a test
# authority made here; each client host runs the real program in an X
# session of its own, trusting that authority through its settings.
# The X sessions run beside the namespaces; the programs, inside them,
# connect to theirs through its socket file.
#   1. A and B pair through their pairing windows (the invitation is read
#      off A's screen's clipboard and typed on B's);
#   2. A sends a heart, a letter (B shows its card) and a photo surprise
#      (B's character brings the box, a click opens it);
#   3. the server stops for 20 s; A sends a heart and a letter meanwhile;
#      once the server is back B gets each of them exactly once;
#   4. a backup while A sends, then a letter from B, a renewal of A's
#      session and a heart; the server restored from the backup with the
#      README's command, both go on: hearts and letters each way arrive once,
#      and both keep their accounts;
#   5. the server comes back with a certificate of another authority: A, still
#      paired, says the certificate was refused, not that the network is gone.
# Exits 77 (skipped) where network namespaces cannot be made.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/desktop.sh"
zinvo=$1 xsession=$2
backend=$(dirname "$zinvo")/../backend/zinvo-backend
shot_prefix=three-hosts

id=$$
ns_server=zinvo-s$id
declare -A ns_of=([a]=zinvo-a$id [b]=zinvo-b$id) address_of=([a]=10.77.0.2 [b]=10.77.0.3)
declare -A display_of=() xsession_of=()
server_ip=10.77.0.1
port=8741
work=$(mktemp -d)
[ -z "${ZINVO_E2E_KEEP:-}" ] || echo "work: $work"
backend_address=https://$server_ip:$port

cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  backend_stop
  for p in "${xsession_of[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for p in "$ns_server" "${ns_of[@]}"; do ip netns del "$p" 2>/dev/null || true; done
  [ -n "${ZINVO_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

if ! ip netns add "$ns_server" 2>/dev/null; then
  echo "SKIP: network namespaces cannot be made here (this test needs root and 'ip netns')"
  exit 77
fi
ip netns add "${ns_of[a]}"
ip netns add "${ns_of[b]}"
ip -n "$ns_server" link set lo up
ip -n "$ns_server" link add br0 type bridge
ip -n "$ns_server" addr add "$server_ip/24" dev br0
ip -n "$ns_server" link set br0 up
for user in a b; do
  ns=${ns_of[$user]}
  ip link add "v$user" netns "$ns_server" type veth peer name eth0 netns "$ns"
  ip -n "$ns_server" link set "v$user" master br0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "${address_of[$user]}/24" dev eth0
  ip -n "$ns" link set eth0 up
done

echo "--- the server host: TLS with a test authority"
bash "$here/../support/test-ca.sh" "$work/ca" server "$server_ip"
certs=$work/ca
backend_up() {
  mkdir -p "$work/backend"
  ip netns exec "$ns_server" "$backend" --listen "$server_ip:$port" --data "$work/backend" \
    --tls-cert "$certs/server.pem" --tls-key "$certs/server.key" >>"$work/backend.out" 2>&1 &
  backend_pid=$!
  wait_for 100 0.05 grep -q "listening on $backend_address" "$work/backend.out" ||
    fail "the backend did not start on $backend_address"
}
backend_up
reaches() {  # user: the server answers over TLS from USER's host
  [ "$(ip netns exec "${ns_of[$1]}" curl -s --cacert "$work/ca/ca.pem" -o /dev/null \
    -w '%{http_code}' "$backend_address/mac/version.json")" = 404 ]
}
for user in a b; do reaches $user || fail "$user's host does not reach the server over TLS"; done

echo "--- the client hosts: an X session each"
# The X servers stay outside the namespaces: inside, each would take the
# same display number (its abstract socket is per namespace) and the second
# would take over the first one's socket file. The programs reach theirs
# through that file.
for user in a b; do
  "$xsession" bash -c \
    'echo "$DISPLAY" >"$1"; while :; do sleep 1; done' _ "$work/$user.display" &
  xsession_of[$user]=$!
done
for user in a b; do
  wait_for 300 0.1 test -s "$work/$user.display" || fail "no X session for $user"
  display_of[$user]=$(cat "$work/$user.display")
done
on() { export DISPLAY=${display_of[$1]}; }

# The program on USER's host, in USER's X session.
user_start() {  # user arg...
  local user=$1 home=$work/$1
  shift
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  DISPLAY=${display_of[$user]} QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$home/run HOME=$home \
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8 \
    ip netns exec "${ns_of[$user]}" "$zinvo" --mute "$@" >>"$work/$user.out" 2>&1 &
  pid_of[$user]=$!
  pids+=($!)
}
for user in a b; do
  user_profile $user introPlayed=true introShown=true avatar.mine=cat nightQuiet=false \
    "backendCertificate=$work/ca/ca.pem"
done
scenes() { grep -c "^scene start: $1\$" "$work/b.out" || true; }  # on B
letters() { reminders "${2:-b}" | grep -o "$1" | wc -l; }  # text [user]
holds() { eval "$1"; }  # for wait_for: the condition is looked at anew each time
home_panel() { window "${pid_of[a]}" '^Zinvo$' 720; }
# A heart may follow the last one after its 8 s send gate, which A remembers
# across its restarts: an earlier click would be refused.
heart_sent=0
send_heart() {
  on a
  user_restart a --home --home-page "Gönder"
  local panel left top due
  panel=$(home_panel) || fail "A's home window did not open"
  sleep 1
  due=$((heart_sent + 8200 - $(date +%s%3N)))  # ms
  [ "$due" -le 0 ] || sleep "$((due / 1000)).$(printf %03d $((due % 1000)))"
  read -r left top < <(origin "$panel")
  xdotool mousemove $((left + 318)) $((top + 215)) click 1
  heart_sent=$(date +%s%3N)
  sleep 1.5
}
send_letter() {  # text [user]
  local user=${2:-a}
  on "$user"
  user_restart "$user" --paper
  local sheet
  sheet=$(window "${pid_of[$user]}" '' 472) || fail "$user's letter paper did not open"
  focus "$sheet"
  xdotool type --delay 25 "$1"
  xdotool key ctrl+Return
  sleep 1
}

echo "--- 1: pairing through the invitation"
on a
user_start a
w=$(window "${pid_of[a]}" '^Zinvo$' 440) || fail "A's pairing window did not open"
xdotool windowmove "$w" 40 120
focus "$w"
xdotool type --delay 20 "Ada"
xdotool key Tab space
sleep 1.5
read -r left top < <(origin "$w")
xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
xdotool key ctrl+c
until_setting a myName Ada || fail "A did not create the invitation"
code=$(wait_for 20 0.2 xclip -o -selection clipboard) || fail "no invitation on A's clipboard"
[ -n "$code" ] || fail "an empty invitation"
on b
user_start b
w=$(window "${pid_of[b]}" '^Zinvo$' 440) || fail "B's pairing window did not open"
focus "$w"
xdotool key Tab Tab space
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 "$code"
xdotool key Tab
xdotool type --delay 20 "Bora"
xdotool key shift+Tab Return
until_setting b partnerName Ada || fail "B did not join"
until_setting a partnerName Bora || fail "A did not learn of B"
shot paired
# B notes the scenes it starts from here on.
on b
user_restart b --snapshot "$work/b-shots"
sleep 3

echo "--- 2: a heart, a letter with its card, a photo surprise"
send_heart
wait_for 100 0.1 holds '[ "$(scenes HeartScene)" = 1 ]' || fail "B did not play the heart"
send_letter "Aksam erken gel"
wait_for 150 0.1 holds '[ "$(letters "Aksam erken gel")" = 1 ]' || fail "B did not receive the letter"
wait_for 150 0.1 holds '[ "$(scenes NoteDeliveryScene)" -ge 1 ]' || fail "B did not show the letter's card"

convert -size 900x600 gradient:'#ffb199-#ff0844' -fill white -draw 'circle 450,300 450,180' \
  "$work/summer.jpg"
on a
user_restart a --surprise
panel=$(window "${pid_of[a]}" '' 360) || fail "A's surprise panel did not open"
read -r left top < <(origin "$panel")
fill_surprise "$left" "$top" "Summer at the sea" "$work/summer.jpg"
xdotool mousemove $((left + 120)) $((top + 219)) click 1  # send, below the photo
on b
box=
for _ in $(seq 1 150); do
  for w in $(xdotool search --all --onlyvisible --pid "${pid_of[b]}" --name '' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ "$WIDTH" -ge 150 ] && [ "$WIDTH" -le 600 ] && [ $((Y + HEIGHT)) -ge 880 ] &&
      [ "$X" -ge 720 ]; then box="$X $Y $WIDTH $HEIGHT"; break 2; fi
  done
  sleep 0.1
done
[ -n "$box" ] || fail "B's character did not bring the surprise"
read -r bx by bw bh <<<"$box"
sleep 1.2
xdotool mousemove $((bx + bw / 2)) $((by + bh - 60)) click 1
wait_for 50 0.1 grep -q "surprise opened by click" "$work/b.out" || fail "B could not open the surprise"
wait_for 50 0.1 grep -q 'Summer at the sea' "$(user_data b)/sharedDrawer.json" ||
  fail "B's drawer did not keep the photo"
shot surprise

echo "--- 3: the server away for 20 s"
: >"$work/backend.out"
backend_stop
stopped=$(date +%s)
send_heart
send_letter "Sunucu yokken yazdim"
left=$((20 - ($(date +%s) - stopped)))
[ "$left" -le 0 ] || sleep "$left"
backend_up
wait_for 900 0.1 holds '[ "$(scenes HeartScene)" = 2 ]' || fail "the heart sent meanwhile did not arrive"
wait_for 300 0.1 holds '[ "$(letters "Sunucu yokken yazdim")" = 1 ]' || fail "the letter sent meanwhile did not arrive"
sleep 5  # nothing comes twice
[ "$(scenes HeartScene)" = 2 ] || fail "$(scenes HeartScene) hearts played on B"
[ "$(letters 'Sunucu yokken yazdim')" = 1 ] || fail "the letter arrived $(letters 'Sunucu yokken yazdim') times"
[ "$(letters 'Aksam erken gel')" = 1 ] || fail "the first letter came again"
shot after-outage

echo "--- 4: a backup while they send, more, then the restore"
session_of() { jq -r ".$2" "$(user_data "$1")/session.json"; }  # user field
declare -A account_of=()
for user in a b; do account_of[$user]=$(session_of $user userID); done
ip netns exec "$ns_server" "$backend" --data "$work/backend" --backup "$work/backup.sqlite" \
  >>"$work/backup.out" 2>&1 &
backup_pid=$!
send_letter "Yedek alinirken yazdim"
wait "$backup_pid" || fail "the backup failed: $(cat "$work/backup.out")"
wait_for 150 0.1 holds '[ "$(letters "Yedek alinirken yazdim")" = 1 ]' ||
  fail "the letter sent during the backup did not arrive"
send_letter "Yedekten sonra B yazdi" b
wait_for 150 0.1 holds '[ "$(letters "Yedekten sonra B yazdi" a)" = 1 ]' ||
  fail "A did not receive B's letter after the backup"
on b
user_restart b --snapshot "$work/b-shots"
renew_a() {  # A's session falls due, so its next start renews it
  local refresh
  refresh=$(session_of a refreshToken)
  user_quit a
  jq '.expiresAt = (now - 978307200 - 60)' "$(user_data a)/session.json" >"$work/due.json"
  install -m 600 "$work/due.json" "$(user_data a)/session.json"
  on a
  user_start a
  wait_for 150 0.1 holds '[ "$(session_of a refreshToken)" != "'"$refresh"'" ]' ||
    fail "A's session was not renewed"
}
renew_a
hearts=$(scenes HeartScene)
send_heart
wait_for 100 0.1 holds '[ "$(scenes HeartScene)" = $((hearts + 1)) ]' ||
  fail "B did not play the heart sent after the renewal"

backend_stop
ip netns exec "$ns_server" "$backend" --data "$work/backend" --restore "$work/backup.sqlite" \
  >>"$work/backup.out" 2>&1 || fail "the restore failed: $(cat "$work/backup.out")"
backend_up
renew_a  # with the token handed out after the backup
send_heart
wait_for 150 0.1 holds '[ "$(scenes HeartScene)" = $((hearts + 2)) ]' ||
  fail "B did not play the heart sent after the restore"
send_letter "Geri yuklemeden sonra B" b
wait_for 150 0.1 holds '[ "$(letters "Geri yuklemeden sonra B" a)" = 1 ]' ||
  fail "A did not receive B's letter after the restore"
on b
user_restart b --snapshot "$work/b-shots"
send_letter "Geri yuklemeden sonra A"
wait_for 150 0.1 holds '[ "$(letters "Geri yuklemeden sonra A")" = 1 ]' ||
  fail "B did not receive A's letter after the restore"
sleep 5  # nothing comes twice
[ "$(scenes HeartScene)" = $((hearts + 2)) ] || fail "$(scenes HeartScene) hearts played on B"
for text in "Aksam erken gel" "Sunucu yokken yazdim" "Yedek alinirken yazdim" \
  "Geri yuklemeden sonra A"; do
  [ "$(letters "$text")" = 1 ] || fail "B has \"$text\" $(letters "$text") times"
done
for text in "Yedekten sonra B yazdi" "Geri yuklemeden sonra B"; do
  [ "$(letters "$text" a)" = 1 ] || fail "A has \"$text\" $(letters "$text" a) times"
done
for user in a b; do
  [ "$(session_of $user userID)" = "${account_of[$user]}" ] || fail "$user has a new account"
  ! setting_is $user accountReset true || fail "$user was told its account was reset"
done
shot after-restore

echo "--- 5: a certificate the programs do not trust"
backend_stop
bash "$here/../support/test-ca.sh" "$work/ca-other" server "$server_ip"
certs=$work/ca-other
backend_up
: >"$work/a.out"
on a
user_restart a --home --home-page "Ayarlar"
wait_for 300 0.1 grep -qxF "cloud: Sunucunun sertifikası doğrulanamadı; bağlantı kurulmadı." \
  "$work/a.out" || fail "A did not say the certificate was refused"
! grep -q "cloud: Sunucuya ulaşılamadı" "$work/a.out" || fail "A took the refusal for no network"
setting_is a pairedKnown true || fail "A forgot its pair"
sleep 1
shot certificate-refused
echo "ok"
