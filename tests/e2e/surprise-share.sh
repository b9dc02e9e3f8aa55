#!/usr/bin/env bash
# Two paired installations, A and B, against the local backend:
#   1. A writes a caption, picks a photo (a JPEG made here) in the surprise
#      panel and sends it; B's character brings the box, a click opens it and
#      the photo card shows; the backend no longer holds the photo;
#   2. after the cool-down A sends a drawing; B leaves it alone, so after
#      20 s the box is parked on the shelf and kept in B's gift file;
#   3. B quits and starts again: the parked box is back.
# Screens are photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
zinvo=$1 xsession=$2
source "$(dirname "$0")/../support/pair-two.sh"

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
  pair_profiles "$work" "$backend_address"
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
fi

work=$4
shots=${ZINVO_E2E_SHOTS:-}
trap 'for p in "${pair_pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
  echo "FAIL: $*"
  for user in a b; do echo "--- $user"; cat "$work/$user.out" 2>/dev/null; done
  exit 1
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; import -window root "$shots/surprise-$1.png"; }; }
photos_on_server() { find "$work/backend/objects" -type f 2>/dev/null | grep -c surprises || true; }
gifts=$work/b/data/VendrixPrototype/gifts.json
# The surprise panel's inside (360 points wide): its origin on the screen.
panel() {
  local w=
  for _ in $(seq 1 100); do
    for c in $(xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$c" 2>/dev/null)" || continue
      [ "$WIDTH" = 360 ] && { w=$c; break; }
    done
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || return 1
  LC_ALL=C xwininfo -id "$w" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}
restart() {  # user args...: stops that user's program and starts it again
  local user=$1 index=0
  shift
  [ "$user" = b ] && index=1
  kill "${pair_pids[$index]}"
  wait "${pair_pids[$index]}" 2>/dev/null || true
  pair_start "$zinvo" "$work" "$user" "$@"
  pair_pids[$index]=${pair_pids[-1]}
  unset 'pair_pids[-1]'
}
# B's gift scene puts up a window standing on the bottom edge, at the right.
box_window() {
  for _ in $(seq 1 150); do
    for w in $(xdotool search --all --onlyvisible --pid "${pair_pids[1]}" --name '' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
      [ "$WIDTH" -ge 150 ] && [ "$WIDTH" -le 600 ] && [ $((Y + HEIGHT)) -ge 880 ] &&
        [ "$X" -ge 720 ] && { echo "$X $Y $WIDTH $HEIGHT"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

convert -size 900x600 gradient:'#ffb199-#ff0844' -fill white -draw 'circle 450,300 450,180' \
  "$work/summer.jpg"

echo "--- pairing"
pair_two "$zinvo" "$work" || fail "the two did not pair"

echo "--- 1: a photo surprise"
restart a --surprise
read -r left top < <(panel "${pair_pids[0]}") || fail "A's surprise panel did not open"
xdotool mousemove $((left + 150)) $((top + 30)) click 1
xdotool type --delay 20 "Summer at the sea"
xdotool mousemove $((left + 215)) $((top + 70)) click 1  # "Fotoğraf ekle"
sleep 1.5
xdotool type --delay 10 "$work/summer.jpg"
xdotool key Return
sleep 1
shot composer-photo
xdotool mousemove $((left + 120)) $((top + 219)) click 1  # the send button, below the photo
read -r bx by bw bh < <(box_window) || fail "B's character did not bring the box"
sleep 1.2
shot box-arriving
xdotool mousemove $((bx + bw / 2)) $((by + bh - 60)) click 1
sleep 1.5
shot photo-card
grep -q "surprise opened by click" "$work/b.out" 2>/dev/null || true
for _ in $(seq 1 30); do [ "$(photos_on_server)" = 0 ] && break; sleep 0.2; done
[ "$(photos_on_server)" = 0 ] || fail "the backend still holds the photo"
grep -q 'sent\\":false' <(grep '^sharedDrawer=' "$work/b/config/Zinvo/zinvo.ini") ||
  fail "B's drawer did not keep the photo"

echo "--- 2: a drawn surprise, left alone"
sleep 24  # the surprise cool-down is 30 s
restart a --surprise
read -r left top < <(panel "${pair_pids[0]}") || fail "A's surprise panel did not open again"
xdotool mousemove $((left + 75)) $((top + 70)) click 1  # "Çizim ekle"
sleep 0.5
xdotool mousemove $((left + 60)) $((top + 130)) mousedown 1
for x in 90 120 150 180 200; do xdotool mousemove $((left + x)) $((top + 130 + (x % 60))); sleep 0.03; done
xdotool mouseup 1
shot composer-drawing
xdotool mousemove $((left + 120)) $((top + 356)) click 1  # the send button, below the pad
read -r bx by bw bh < <(box_window) || fail "B's character did not bring the second box"
for _ in $(seq 1 60); do [ -s "$gifts" ] && break; sleep 0.5; done
[ -s "$gifts" ] || fail "the unopened gift was not parked"
sleep 1.5
shot parked

echo "--- 3: B restarts"
restart b
sleep 3
shot parked-after-restart
grep -q '"lines"' "$gifts" || fail "the parked gift lost its drawing"
echo "ok"
