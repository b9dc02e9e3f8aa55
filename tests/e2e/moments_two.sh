#!/usr/bin/env bash
# Two paired installations on one desktop, through the local backend; A is
# driven with xdotool, B only watched:
#   1. A opens "Yoldayım" on its home window's send page, picks 20 minutes
#      and sends: B plays the journey scene, then the trip bar (a 270 x 80
#      overlay at the bottom left) stays up;
#   2. A opens "Sesli not", records three seconds from its microphone (a
#      PulseAudio virtual one fed with a tone) and sends: B stores the audio
#      once, files one partner note for it and plays it to the end when its
#      card opens.
# The screen is photographed into $ZINVO_E2E_SHOTS when it is set.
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
  echo "$backend_address" >"$work/address"
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
address=$(cat "$work/address")
shots=${ZINVO_E2E_SHOTS:-}
key=zinvo_local_pk_DevelopmentOnlyKeyForLoopback01
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for user in a b; do echo "--- $user"; cat "$work/$user.out" 2>/dev/null; done
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/moments-$1.png"; }; }
json() {  # method path token body
  curl -sS -X "$1" "$address$2" -H "apikey: $key" ${3:+-H "Authorization: Bearer $3"} \
    -H "Content-Type: application/json" -d "$4"
}
field() { jq -r "$1" <<<"$2"; }

# A PulseAudio server of our own: a speaker, and a microphone that hears a
# 440 Hz tone played into the speaker.
pulse_dir=$work/pulse
mkdir -p "$pulse_dir"
export PULSE_SERVER=unix:$pulse_dir/native
HOME=$pulse_dir XDG_RUNTIME_DIR=$pulse_dir pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no -L "module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native" \
  -L "module-null-sink sink_name=speaker" \
  -L "module-remap-source source_name=mic master=speaker.monitor" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl set-default-source mic
pactl set-default-sink speaker
sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth 60 sine 440 vol 0.5
paplay -d speaker "$work/tone.wav" &
pids+=($!)

# Both accounts, paired through the backend.
a=$(json POST /auth/v1/signup "" '{}')
b=$(json POST /auth/v1/signup "" '{}')
code=$(json POST /rest/v1/rpc/create_couple "$(field .access_token "$a")" '{"p_name":"Ada"}' | jq -r .)
json POST /rest/v1/rpc/join_couple "$(field .access_token "$b")" \
  "{\"p_code\":\"$code\",\"p_name\":\"Bora\"}" >/dev/null

start() {  # user account
  local home=$work/$1
  local data=$home/data/VendrixPrototype
  mkdir -p "$home/config/Zinvo" "$data"
  chmod 700 "$data"
  printf '[General]\nbackendURL=%s\nintroPlayed=true\navatar.mine=cat\n' "$address" >"$home/config/Zinvo/zinvo.ini"
  local expires=$(($(date +%s) + 3600 - 978307200))
  (umask 077 && jq -n --argjson a "$2" --argjson e "$expires" \
    '{accessToken: $a.access_token, refreshToken: $a.refresh_token, userID: $a.user.id, expiresAt: $e}' \
    >"$data/session.json")
  shift 2
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8 \
    "$zinvo" --mute "$@" >"$work/$user.out" 2>&1 &
  pids+=($!)
}
user=b start b "$b"
b_pid=${pids[-1]}
user=a start a "$a" --home --home-page "Gönder"
a_pid=${pids[-1]}
sleep 6  # signed in, paired, on the realtime channel; A's home window open

# The inside (without the frame) of a window on the screen.
origin() {
  LC_ALL=C xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
window() {  # pid name
  for _ in $(seq 1 50); do
    w=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | tail -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
click() {  # window x y (inside the window)
  read -r left top < <(origin "$1")
  xdotool mousemove $((left + $2)) $((top + $3)) click 1
  sleep 0.4
}
bar() {  # the trip bar: B's 270 x 80 overlay
  for w in $(xdotool search --all --onlyvisible --pid "$b_pid" --class zinvo 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    [ "$WIDTH" = 270 ] && [ "$HEIGHT" = 80 ] && return 0
  done
  return 1
}

echo "--- 1: A is on the way, 20 minutes"
home_window() {  # A's home window: its 720-point-wide window
  for _ in $(seq 1 50); do
    for w in $(xdotool search --all --onlyvisible --pid "$a_pid" --name '^Zinvo$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
      [ "$WIDTH" = 720 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
home=$(home_window) || fail "A's home window did not open"
shot a-home
click "$home" 317 306  # "Yoldayım"
# (xdotool's pattern does not take the title's first letters)
panel=$(window "$a_pid" ".*, eve geliyorum") || fail "no on-my-way panel"
shot a-on-my-way
click "$panel" 307 64    # "20 dk"
click "$panel" 317 207   # "Gönder 🏠"
shot a-sent
for _ in $(seq 1 50); do bar && break; sleep 0.1; done
bar || fail "B shows no trip bar"
shot b-trip-bar

echo "--- 2: A sends a voice note"
click "$home" 317 485  # "Sesli not"
voice=$(window "$a_pid" "Sesli not") || fail "no voice panel"
click "$voice" 170 134   # record
sleep 4.5
shot a-recording
click "$voice" 170 134   # stop
sleep 1
shot a-recorded
click "$voice" 170 296   # "Gönder 💌"
data=$work/b/data/VendrixPrototype
for _ in $(seq 1 80); do [ -n "$(ls "$data/voices" 2>/dev/null)" ] && break; sleep 0.1; done
[ "$(ls "$data/voices" 2>/dev/null | wc -l)" = 1 ] || fail "B's voice files: $(ls "$data/voices" 2>/dev/null)"
notes=$(grep -o '🎙️ Sesli not · 0:0[0-9]' "$data/reminders.json" | wc -l)
[ "$notes" = 1 ] || fail "$notes voice notes filed on B"
name=$(ls "$data/voices")
for _ in $(seq 1 200); do grep -q "VOICE played to the end: $name" "$work/b.out" && break; sleep 0.1; done
shot b-voice
grep -q "VOICE played to the end: $name" "$work/b.out" || fail "B did not play the note to its end"
[ "$(grep -c "VOICE played" "$work/b.out")" = 1 ] || fail "played more than once"
[ -z "$(ls "$work/a/data/VendrixPrototype/takes" 2>/dev/null)" ] || fail "A kept its take"
echo "ok"
