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
source "$(dirname "$0")/../support/desktop.sh"
desktop_session "$@"
shot_prefix=moments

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

# Both accounts, paired through the backend; each program starts signed in.
a=$(backend_signup)
b=$(backend_signup)
backend_couple "$a" "$b" >/dev/null || fail "pairing through the backend"
# Night quiet off: at night B would hold the note back, and this runs at any hour.
for user in a b; do
  user_profile $user introPlayed=true avatar.mine=cat nightQuiet=false
  user_signed_in $user "${!user}"
done
user_start b
user_start a --home --home-page "Gönder"
sleep 6  # signed in, paired, on the realtime channel; A's home window open

click() {  # window x y (inside the window)
  read -r left top < <(origin "$1")
  xdotool mousemove $((left + $2)) $((top + $3)) click 1
  sleep 0.4
}
bar() { window_now "${pid_of[b]}" '' 270 80 >/dev/null; }  # the trip bar: B's 270 x 80 overlay

echo "--- 1: A is on the way, 20 minutes"
# A's home window: its 720-point-wide window.
home=$(wait_for 50 0.1 window_now "${pid_of[a]}" '^Zinvo$' 720) || fail "A's home window did not open"
shot a-home
click "$home" 317 306  # "Yoldayım"
# (xdotool's pattern does not take the title's first letters)
panel=$(wait_for 50 0.1 window_now "${pid_of[a]}" "^.*, eve geliyorum\$") || fail "no on-my-way panel"
shot a-on-my-way
click "$panel" 307 64    # "20 dk"
click "$panel" 317 207   # "Gönder 🏠"
shot a-sent
wait_for 50 0.1 bar || fail "B shows no trip bar"
shot b-trip-bar

echo "--- 2: A sends a voice note"
click "$home" 317 485  # "Sesli not"
voice=$(wait_for 50 0.1 window_now "${pid_of[a]}" "^Sesli not\$") || fail "no voice panel"
data=$(user_data b)
# On a loaded machine the microphone may start late or the take may still be
# closing when "Gönder" is pressed; the panel then stays open with nothing
# sent, so the take is made again. A sent note closes the panel.
for attempt in 1 2 3; do
  click "$voice" 170 134   # record
  sleep 4.5
  [ "$attempt" = 1 ] && shot a-recording
  click "$voice" 170 134   # stop
  sleep 1
  [ "$attempt" = 1 ] && shot a-recorded
  panel_open() { window_now "${pid_of[a]}" "^Sesli not\$" >/dev/null; }
  for _ in $(seq 1 6); do
    panel_open || break
    click "$voice" 170 296   # "Gönder 💌"
    for _ in $(seq 1 10); do panel_open || break; sleep 0.1; done
  done
  panel_open || break
  echo "the voice panel kept its take or had none (attempt $attempt)"
done
for _ in $(seq 1 200); do [ -n "$(ls "$data/voices" 2>/dev/null)" ] && break; sleep 0.1; done
[ "$(ls "$data/voices" 2>/dev/null | wc -l)" = 1 ] || fail "B's voice files: $(ls "$data/voices" 2>/dev/null)"
notes=$(grep -o '🎙️ Sesli not · 0:0[0-9]' "$data/reminders.json" | wc -l)
[ "$notes" = 1 ] || fail "$notes voice notes filed on B"
name=$(ls "$data/voices")
for _ in $(seq 1 200); do grep -q "VOICE played to the end: $name" "$work/b.out" && break; sleep 0.1; done
shot b-voice
grep -q "VOICE played to the end: $name" "$work/b.out" || fail "B did not play the note to its end"
[ "$(grep -c "VOICE played" "$work/b.out")" = 1 ] || fail "played more than once"
[ -z "$(ls "$(user_data a)/takes" 2>/dev/null)" ] || fail "A kept its take"
echo "ok"
