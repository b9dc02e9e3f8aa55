#!/usr/bin/env bash
# The send page end to end: A and B pair through their pairing windows
# against the local backend, then A opens the home window on its send page
# and clicks each tile that sends B a character (heart, miss you, good night,
# knock with a note, peek, window, notch), reopening the panel from the tray
# between the sends. B's screen starts the matching scene for each ("scene
# start: ..." lines) and A's screen shows the sender's toast.
# Screens are photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=home-send
# A character chosen, so the pairing window is the first to open.
for user in a b; do user_profile $user avatar.mine=cat; done

echo "--- 1: pair"
pair_two || fail "the two did not pair"
user_quit a
user_quit b
# Only the sending run's lines: scenes played while pairing do not count.
rm "$work/a.out" "$work/b.out"

echo "--- 2: A sends from the send page"
mkdir -p "$work/b-shots"
user_start b --snapshot "$work/b-shots"
user_start a --home --home-page "Gönder"
panel=$(window "${pid_of[a]}" '^Zinvo$' 720) || fail "A's home window did not open"
sleep 1
shot open
# Points inside A's panel: the tiles of the first two rows of sections,
# then, scrolled to the end, the last row of the second section.
declare -A at=(
  [heart]="318 215" [missYou]="568 305" [goodnight]="318 395"
  [knock]="318 350" [peek]="568 350" [window]="318 440" [notch]="568 440")
declare -A scene=(
  [heart]=HeartScene [missYou]=WalkScene [goodnight]=SleepScene [knock]=KnockScene
  [peek]=PeekScene [window]=WindowSitScene [notch]=NotchScene)
# A's own heart in the tray (B has one there too): its small icon window.
tray_icon() {
  for w in $(xdotool search --all --onlyvisible --pid "${pid_of[a]}" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ "${WIDTH:-0}" -le 48 ] && [ "${HEIGHT:-0}" -le 48 ]; then echo "$w"; return 0; fi
  done
  return 1
}
panel_shown() {
  panel=$(window_now "${pid_of[a]}" '^Zinvo$' 720)
}
open_panel() {
  for _ in $(seq 1 20); do
    panel_shown && return 0
    icon=$(tray_icon) || { sleep 0.3; continue; }
    xdotool mousemove --window "$icon" 8 8 click 1
    sleep 0.8
  done
  return 1
}
for kind in heart missYou goodnight knock peek window notch; do
  open_panel || fail "the panel did not reopen for $kind"
  sleep 0.4
  read -r left top < <(origin "$panel")
  read -r x y <<<"${at[$kind]}"
  case $kind in knock | peek | window | notch)
    # The second section: scrolled to the end of the page.
    xdotool mousemove $((left + 450)) $((top + 300))
    for _ in $(seq 1 15); do xdotool click 5; done
    sleep 0.3
    ;;
  esac
  xdotool mousemove $((left + x)) $((top + y)) click 1
  if [ "$kind" = knock ]; then
    # The note panel, where there is one, takes a note; else the knock goes plain.
    sleep 0.5
    for w in $(xdotool search --all --onlyvisible --pid "${pid_of[a]}" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      if [ "$WIDTH" = 340 ]; then
        focus "$w"
        xdotool type --delay 20 "Kapıyı aç"
        xdotool key Return
      fi
    done
  fi
  # The flight ends in the sender's toast.
  sleep 1.1
  shot "$kind-toast"
  wait_for 100 0.1 grep -q "^scene start: ${scene[$kind]}\$" "$work/b.out" || fail "B did not start ${scene[$kind]} for $kind"
  shot "$kind"
  echo "$kind -> scene ${scene[$kind]}"
  # The panel slides away after a send; the next one opens it afresh.
  for _ in $(seq 1 20); do panel_shown || break; sleep 0.1; done
  sleep 1
done
echo "ok"
