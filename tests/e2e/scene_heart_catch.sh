#!/usr/bin/env bash
# "--scene heart" on a real X desktop: the heart lands 28 pt right of and
# 24 pt above the pointer, and a real click on it catches it: the small
# clickable catcher window goes at once (it is never photographed), and the
# burst and the pink caption appear around it. Keeps the screenshots when
# ZINVO_E2E_KEEP names a folder.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  zinvo=$2 work=$3
  xdotool mousemove 1000 400
  "$zinvo" --mute --scene heart --snapshot "$work/snaps" --quit-after 5 >"$work/zinvo.log" 2>&1 &
  zinvo_pid=$!
  # The catcher is the program's small window over the catch point; Qt's y
  # runs down, so 24 pt above the pointer is 24 rows up. The click has to
  # land well within 0.7 s of the catcher's mapping, whatever the load, so
  # the script watches for the window rather than timing the scene.
  # One xdotool call a poll: under load every process start counts.
  catcher() {
    local key value x=0 y=0 w=0 h=0
    while IFS== read -r key value; do
      case $key in
        X) x=$value ;; Y) y=$value ;; WIDTH) w=$value ;; HEIGHT) h=$value ;;
        SCREEN) ((w < 200 && x <= 1028 && 1028 < x + w && y <= 376 && 376 < y + h)) && return 0 ;;
      esac
    done < <(xdotool search --onlyvisible --classname '^zinvo$' getwindowgeometry --shell %@ 2>/dev/null)
    return 1
  }
  for _ in $(seq 1 1500); do
    catcher && break
    kill -0 $zinvo_pid 2>/dev/null || break
    sleep 0.02
  done
  import -window root "$work/waiting.png"
  xdotool mousemove 1028 376 click 1
  # Caught: the catcher goes; the burst then spreads for a moment.
  for _ in $(seq 1 100); do catcher || break; sleep 0.02; done
  sleep 0.3
  import -window root "$work/caught.png"
  wait $zinvo_pid
  exit 0
fi

zinvo=$1 xsession=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data LANG=tr_TR.UTF-8
mkdir -p "$HOME" "$work/snaps"

"$xsession" bash "$0" --inside "$zinvo" "$work"
[ -n "${ZINVO_E2E_KEEP:-}" ] && cp "$work"/*.png "$work/zinvo.log" "$ZINVO_E2E_KEEP/"
cat "$work/zinvo.log"
fail() { echo "FAIL: $*"; exit 1; }

grep -qx 'scene start: HeartScene' "$work/zinvo.log" || fail "no scene start line"
grep -q ' level=25$' "$work/zinvo.log" || fail "the overlay was not photographed"
grep -q ' level=26$' "$work/zinvo.log" && fail "the catcher was still up 0.7 s after it came: the click missed"

# Pixels of the hearts' and the caption's pinks and reds around the catch point.
pinkish() {
  convert "$1" -crop 300x200+878+276 +repage \
    -fx 'r > 0.75 && g < 0.5 && b > 0.2 && b < 0.7 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}
waiting=$(pinkish "$work/waiting.png") caught=$(pinkish "$work/caught.png")
echo "pink pixels: waiting=$waiting caught=$caught"
(( waiting > 800 )) || fail "no heart beside the pointer"
(( caught > waiting + 2000 )) || fail "no burst and caption after the click"
echo "ok"
