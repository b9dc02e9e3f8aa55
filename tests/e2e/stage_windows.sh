#!/usr/bin/env bash
# Stage windows on a real X desktop: a window with a round hit area takes a
# click inside the circle, while a click beside it, still inside the window,
# reaches the window below (xev); the window is see-through over that window;
# the notch lip, the toast and another application's front window are where
# the program says. Keeps the screenshot when ZINVO_E2E_KEEP names a folder.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  zinvo=$2 work=$3
  # The window below, logging every button event it gets.
  stdbuf -oL xev -geometry 600x400+100+200 -event button >"$work/xev.log" 2>&1 &
  xev=$!
  trap 'kill $xev 2>/dev/null' EXIT
  for _ in $(seq 1 100); do xdotool search --onlyvisible --name '^Event Tester$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 0.3
  "$zinvo" --mute --stage-test --quit-after 5 >"$work/zinvo.log" 2>&1 &
  zinvo_pid=$!
  for _ in $(seq 1 100); do grep -q '^stage front window' "$work/zinvo.log" 2>/dev/null && break; sleep 0.1; done
  sleep 0.6  # mapped and shaped, also on a busy machine
  import -window root "$work/shot.png"
  # The hit window spans Qt (200, 300) to (600, 600); its circle of radius 90
  # sits at (400, 450). (220, 320) is inside the window, outside the circle.
  xdotool mousemove 220 320
  sleep 0.1
  xdotool getmouselocation --shell >"$work/under.txt" 2>&1
  xwininfo -id "$(sed -n 's/^WINDOW=//p' "$work/under.txt")" >>"$work/under.txt" 2>&1
  xdotool click 1
  sleep 0.3
  xdotool mousemove 400 450 click 1
  sleep 0.3
  xdotool getactivewindow getwindowname >"$work/active.txt" 2>/dev/null || true
  # xev, clicked, is raised and focused by the window manager: the stage stays above.
  import -window root "$work/after.png"
  wait $zinvo_pid
  exit 0
fi

zinvo=$1 xsession=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data LANG=tr_TR.UTF-8
mkdir -p "$HOME"

"$xsession" bash "$0" --inside "$zinvo" "$work"
[ -n "${ZINVO_E2E_KEEP:-}" ] && cp "$work/shot.png" "$work/after.png" "$work/zinvo.log" "$ZINVO_E2E_KEEP/"
cat "$work/zinvo.log"

fail() {
  echo "FAIL: $*"
  echo "--- xev"; cat "$work/xev.log"
  echo "--- under the pointer"; cat "$work/under.txt"
  exit 1
}

# The click inside the circle reached the stage window, at the circle's centre (y up).
grep -qx 'stage click 200.0 150.0' "$work/zinvo.log" || fail "the click inside the hit area did not arrive"
# The click outside the circle went through to xev, and only that one did.
grep -q 'ButtonPress.*' "$work/xev.log" || fail "xev saw no click"
grep -A1 'ButtonPress' "$work/xev.log" | grep -q 'root:(220,320)' || fail "the click beside the circle did not fall through"
! grep -A1 'ButtonPress' "$work/xev.log" | grep -q 'root:(400,450)' || fail "the click inside the circle fell through"
# The stage never took the focus.
grep -qx 'Event Tester' "$work/active.txt" || fail "focus moved to: $(cat "$work/active.txt")"

# A pixel's red, green and blue as 0-255 integers.
pixel() { convert "$work/${3:-shot}.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
# The mean brightness (0-255) of a rectangle.
mean() { convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -colorspace gray -format "%[fx:int(255*mean)]" info:; }
# Qt rectangle of a line "stage window NAME ... qt=(x, y, w, h)" as "x y w h".
qt_rect() { sed -n "s/^stage window $1 .* qt=(\([0-9.]*\), \([0-9.]*\), \([0-9.]*\), \([0-9.]*\)).*/\1 \2 \3 \4/p" "$work/zinvo.log" | awk '{printf "%d %d %d %d", $1, $2, $3, $4}'; }

# See-through: beside the circle the white of the xev window shows.
read -r r g b <<<"$(pixel 230 340)"
(( r > 240 && g > 240 && b > 240 )) || fail "the stage window is not transparent over xev ($r $g $b)"
# The circle itself is pink, and still there above xev after xev was clicked.
read -r r g b <<<"$(pixel 400 450)"
(( r > 200 && g < 120 )) || fail "no pink circle at its centre ($r $g $b)"
read -r r g b <<<"$(pixel 400 450 after)"
(( r > 200 && g < 120 )) || fail "the stage window went below the clicked window ($r $g $b)"

# The lip: a black tab 170 x 31 in the middle of the top edge.
read -r x y w h <<<"$(qt_rect lip)"
[ "$x $y $w $h" = "635 0 170 31" ] || fail "lip frame $x $y $w $h"
(( $(mean $((x + 20)) 2 $((w - 40)) 25) < 10 )) || fail "the lip is not black where it should be"
(( $(mean $((x - 60)) 40 40 20) > 20 )) || fail "black below the lip"

# The toast: a pink pill inside its frame, 8 pt in from its left side.
read -r x y w h <<<"$(qt_rect toast)"
[ -n "$x" ] || fail "no toast"
read -r r g b <<<"$(pixel $((x + 12)) $((y + h / 2)))"
(( r > 200 && g < 120 && b > 70 )) || fail "no pink pill at the toast's left end ($r $g $b)"
read -r r g b <<<"$(pixel $((x + 3)) $((y + h / 2)))"
(( !(r > 200 && g < 120) )) || fail "the pill reaches outside the toast's frame"

# The front window is xev's, decorations included: it contains the 600 x 400
# client area at (100, 200) and is at most a title bar and borders larger.
line=$(grep '^stage front window' "$work/zinvo.log")
read -r fx fy fw fh <<<"$(sed -n 's/.* qt=(\([0-9.]*\), \([0-9.]*\), \([0-9.]*\), \([0-9.]*\)).*/\1 \2 \3 \4/p' <<<"$line" | awk '{printf "%d %d %d %d", $1, $2, $3, $4}')"
[ -n "$fx" ] || fail "no front window: $line"
(( fx <= 100 && fy <= 200 && fx + fw >= 700 && fy + fh >= 600 && fw <= 640 && fh <= 450 )) ||
  fail "front window $fx $fy $fw $fh does not frame xev"
echo "ok"
