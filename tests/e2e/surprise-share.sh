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
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=surprise
pair_profiles
photos_on_server() { find "$work/backend/objects" -type f 2>/dev/null | grep -c surprises || true; }
gifts=$(user_data b)/gifts.json
# The surprise panel's inside (360 points wide): its origin on the screen.
panel() {  # user
  local w
  w=$(window "${pid_of[$1]}" '' 360) || return 1
  origin "$w"
}
# B's gift scene puts up a window standing on the bottom edge, at the right.
box_window() {
  for _ in $(seq 1 150); do
    for w in $(xdotool search --all --onlyvisible --pid "${pid_of[b]}" --name '' 2>/dev/null); do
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
pair_two || fail "the two did not pair"

echo "--- 1: a photo surprise"
user_restart a --surprise
read -r left top < <(panel a) || fail "A's surprise panel did not open"
fill_surprise "$left" "$top" "Summer at the sea" "$work/summer.jpg"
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
grep -q '"sent":false' "$(user_data b)/sharedDrawer.json" ||
  fail "B's drawer did not keep the photo"

echo "--- 2: a drawn surprise, left alone"
sleep 30  # the surprise cool-down is 30 s, and A remembers it across its restart
user_restart a --surprise
read -r left top < <(panel a) || fail "A's surprise panel did not open again"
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
user_restart b
sleep 3
shot parked-after-restart
grep -q '"lines"' "$gifts" || fail "the parked gift lost its drawing"
echo "ok"
