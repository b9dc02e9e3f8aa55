#!/usr/bin/env bash
# "--scene heart" on a real X desktop: the heart lands 28 pt right of and
# 24 pt above the pointer, and a real click on it catches it: the small
# clickable catcher window goes at once (it is never photographed), and the
# burst and the pink caption appear around it. Keeps the screenshots when
# ZINVO_E2E_KEEP names a folder.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  zinvo=$2 work=$3 clicker=$(dirname "$2")/../tests/e2e/zinvo-catch-click
  xdotool mousemove 1000 400
  "$zinvo" --mute --scene heart --snapshot "$work/snaps" --quit-after 5 >"$work/zinvo.log" 2>&1 &
  zinvo_pid=$!
  # The catcher is the program's small window over the catch point; Qt's y
  # runs down, so 24 pt above the pointer is 24 rows up. The click has to
  # land well within 0.7 s of the catcher's mapping, whatever the load, so
  # one running helper watches for the window, photographs the screen and
  # clicks: starting a screenshot tool and then a click tool after the
  # window came took longer than that on a busy machine.
  "$clicker" 1028 376 "$work/waiting.ppm" 20 >"$work/clicker.log" 2>&1 || true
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

fail() { echo "FAIL: $*"; exit 1; }

"$xsession" bash "$0" --inside "$zinvo" "$work"
cat "$work/zinvo.log" "$work/clicker.log"
[ -s "$work/waiting.ppm" ] || fail "the catcher never came over the catch point"
convert "$work/waiting.ppm" "$work/waiting.png"
[ -n "${ZINVO_E2E_KEEP:-}" ] && cp "$work"/*.png "$work/zinvo.log" "$ZINVO_E2E_KEEP/"

grep -qx 'scene start: HeartScene' "$work/zinvo.log" || fail "no scene start line"
grep -q ' level=25$' "$work/zinvo.log" || fail "the overlay was not photographed"
grep -q ' level=26$' "$work/zinvo.log" && fail "the catcher was still up 0.7 s after it came: the click missed"

# Pixels of the hearts' and the caption's pinks and reds around the catch point.
# The helper photographed only that part of the screen while waiting.
pinkish() {
  convert "$1" ${2:+-crop "$2" +repage} \
    -fx 'r > 0.75 && g < 0.5 && b > 0.2 && b < 0.7 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}
waiting=$(pinkish "$work/waiting.png") caught=$(pinkish "$work/caught.png" 300x200+878+276)
echo "pink pixels: waiting=$waiting caught=$caught"
(( waiting > 800 )) || fail "no heart beside the pointer"
(( caught > waiting + 2000 )) || fail "no burst and caption after the click"
echo "ok"
