#!/usr/bin/env bash
# The send page end to end: A and B pair through their pairing windows
# against the local backend, then A opens the home window on its send page
# and clicks each tile that sends B a character (heart, miss you, good night,
# knock with a note, peek, window, notch), reopening the panel from the tray
# between the sends. B's screen starts the matching scene for each ("scene
# start: ..." lines) and A's screen shows the sender's toast.
# Screens are photographed into $ZINVO_E2E_SHOTS when it is set.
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
  for user in a b; do
    mkdir -p "$work/$user/config/Zinvo"
    # A character chosen, so the pairing window is the first to open.
    printf '[General]\nbackendURL=%s\navatar.mine=cat\n' "$backend_address" >"$work/$user/config/Zinvo/zinvo.ini"
  done
  "$xsession" bash ${ZINVO_E2E_TRACE:+-x} "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
shots=${ZINVO_E2E_SHOTS:-}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for user in a b; do echo "--- $user"; cat "$work/$user.out" 2>/dev/null; done
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/home-send-$1.png"; }; }
setting() { sed -n "s/^$2=//p" "$work/$1/config/Zinvo/zinvo.ini"; }
start() {  # user args...
  local user=$1
  shift
  HOME=$work/$user XDG_CONFIG_HOME=$work/$user/config XDG_DATA_HOME=$work/$user/data \
    LANG=tr_TR.UTF-8 "$zinvo" --mute "$@" >"$work/$user.out" 2>&1 &
  pids+=($!)
}
window_of() {  # pid width
  for _ in $(seq 1 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Zinvo$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = "$2" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
inside_origin() {
  LC_ALL=C xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
focus() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; sleep 0.3; }
until_set() {  # user key value
  for _ in $(seq 1 120); do [ "$(setting "$1" "$2")" = "$3" ] && return 0; sleep 0.1; done
  return 1
}

echo "--- 1: pair"
start a
a=$(window_of "${pids[0]}" 440) || fail "A's pairing window did not open"
xdotool windowmove "$a" 40 120
focus "$a"
xdotool type --delay 20 "Ada"
xdotool key Tab space
sleep 1.5
read -r left top < <(inside_origin "$a")
xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
xdotool key ctrl+c
start b
b=$(window_of "${pids[1]}" 440) || fail "B's pairing window did not open"
xdotool windowmove "$b" 900 120
focus "$b"
xdotool key Tab Tab space
sleep 0.5
xdotool key ctrl+a ctrl+v Tab
xdotool type --delay 20 "Bora"
xdotool key shift+Tab Return
until_set b partnerName Ada || fail "B did not pair"
until_set a partnerName Bora || fail "A did not see B join"
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
wait 2>/dev/null || true
pids=()

echo "--- 2: A sends from the send page"
mkdir -p "$work/b-shots"
start b --snapshot "$work/b-shots"
start a --home --home-page "Gönder"
panel=$(window_of "${pids[1]}" 720) || fail "A's home window did not open"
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
  for w in $(xdotool search --all --onlyvisible --pid "${pids[1]}" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ "${WIDTH:-0}" -le 48 ] && [ "${HEIGHT:-0}" -le 48 ]; then echo "$w"; return 0; fi
  done
  return 1
}
panel_shown() {
  for w in $(xdotool search --all --onlyvisible --pid "${pids[1]}" --name '^Zinvo$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ "${WIDTH:-0}" = 720 ] && { panel=$w; return 0; }
  done
  return 1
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
  read -r left top < <(inside_origin "$panel")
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
    for w in $(xdotool search --all --onlyvisible --pid "${pids[1]}" 2>/dev/null); do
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
  for _ in $(seq 1 100); do
    grep -q "^scene start: ${scene[$kind]}\$" "$work/b.out" && break
    sleep 0.1
  done
  grep -q "^scene start: ${scene[$kind]}\$" "$work/b.out" || fail "B did not start ${scene[$kind]} for $kind"
  shot "$kind"
  echo "$kind -> scene ${scene[$kind]}"
  # The panel slides away after a send; the next one opens it afresh.
  for _ in $(seq 1 20); do panel_shown || break; sleep 0.1; done
  sleep 1
done
echo "ok"
