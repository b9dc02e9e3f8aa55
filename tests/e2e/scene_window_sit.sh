#!/usr/bin/env bash
# "--scene window" on a real X desktop: the character drops onto the top edge
# of another application's window (an xev window here), 130 pt left of its
# right edge, and sits there with its seat on the edge, neither floating above
# it nor sunk into the title bar. The director prints the scene's start and
# "--snapshot" photographs the scene's window. Keeps the screenshots when
# ZINVO_E2E_KEEP names a folder.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  zinvo=$2 work=$3
  stdbuf -oL xev -geometry 700x450+300+250 -event button >/dev/null 2>&1 &
  xev=$!
  trap 'kill $xev 2>/dev/null' EXIT
  wid=
  for _ in $(seq 1 100); do
    wid=$(xdotool search --onlyvisible --name '^Event Tester$' 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  # Framed by the window manager: its extents are set once it has reparented it.
  for _ in $(seq 1 100); do
    [[ $(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null) == *'= '* ]] && break
    sleep 0.05
  done
  # The frame the window manager drew around it: the client plus its extents.
  xwininfo -id "$wid" >"$work/xwininfo.txt" 2>/dev/null
  xprop -id "$wid" _NET_FRAME_EXTENTS >>"$work/xwininfo.txt"
  xdotool mousemove 1000 400
  import -window root "$work/before.png"
  "$zinvo" --mute --scene window --snapshot "$work/snaps" --quit-after 4 >"$work/zinvo.log" 2>&1 &
  zinvo_pid=$!
  # Dropped, settled and sitting 2.2 s into the scene; the scene window's
  # 1.6 s picture marks that timeline as the program itself runs it.
  for _ in $(seq 1 600); do grep -q '_t1.6.png frame=' "$work/zinvo.log" 2>/dev/null && break; sleep 0.05; done
  sleep 0.6
  import -window root "$work/sitting.png"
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
fail() { echo "FAIL: $*"; cat "$work/xwininfo.txt"; exit 1; }

grep -qx 'scene start: WindowSitScene' "$work/zinvo.log" || fail "no scene start line"
grep -q "^snapshot $work/snaps/snap_01_t0.7.png frame=(.*) level=3$" "$work/zinvo.log" ||
  fail "the scene's window was not photographed at the floating level"

x=$(sed -n 's/.*Absolute upper-left X: *//p' "$work/xwininfo.txt")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' "$work/xwininfo.txt")
w=$(sed -n 's/^ *Width: *//p' "$work/xwininfo.txt")
read -r left right top _ < <(sed -n 's/.*= *//p' "$work/xwininfo.txt" | tr -d ',')
frame_left=$((x - left)) frame_top=$((y - top)) frame_right=$((x + w + right))
seat_x=$((frame_right - 130))
(( seat_x > frame_left + 70 )) || seat_x=$((frame_left + 70))

# Pixels of a region that the scene changed, compared with the desktop before it.
changed() {
  convert "$work/before.png" -crop "$1" +repage "$work/a.png"
  convert "$work/sitting.png" -crop "$1" +repage "$work/b.png"
  local n
  n=$(compare -metric AE -fuzz 8% "$work/a.png" "$work/b.png" null: 2>&1 || true)
  echo "${n%% *}"
}
above=$(changed "160x150+$((seat_x - 80))+$((frame_top - 150))")
edge=$(changed "100x3+$((seat_x - 50))+$((frame_top - 3))")
bar=$(changed "160x10+$((seat_x - 80))+$((frame_top + 6))")
echo "seat ($seat_x, $frame_top): above=$above edge=$edge bar=$bar"
(( above > 5000 )) || fail "no character above the window's edge at the seat"
(( edge > 40 )) || fail "the character does not touch the edge (it floats)"
(( bar < 160 )) || fail "the character sinks into the title bar"
echo "ok"
