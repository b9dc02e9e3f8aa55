#!/usr/bin/env bash
# A character drawn from a photo, driven with xdotool against the local
# backend, twice, each time from a fresh profile:
#   1. "pick": the first-use choice window opens; the cat, then the own-photo
#      card; in the creation window a click on the drop zone opens the file
#      dialog, where the photo's path is typed;
#   2. "drop": the same, but the photo is dragged from a file manager's
#      stand-in onto the drop zone.
# Each time the consent is ticked and the character created; the result
# screen shows and a knock scene plays with the drawn character. Last, the
# first-use window's language menu restarts the program in Japanese. Screens are
# photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
source "$(dirname "$0")/../support/desktop.sh"
desktop_session "$@"
shot_prefix=creation
dragger=$(dirname "$zinvo")/../tests/e2e/zinvo-drag-source
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
# A fresh profile's program and its first-use choice window, whose inside's
# top-left it leaves in left and top.
first_use() {  # user
  local choice
  user_profile "$1" introPlayed=true pairingSkipped=true
  user_start "$1"
  choice=$(window "${pid_of[$1]}" '^Karakterim$' 860) || fail "$1: no choice window"
  read -r left top < <(origin "$choice")
}

convert -size 480x640 xc:'#5e7f3f' -fill '#efc6a2' -draw 'ellipse 240,250 90,120 0,360' \
  -fill '#2b1c14' -draw 'ellipse 240,160 110,60 180,360' "$work/photo.jpg"

create() {  # user how
  local user=$1 how=$2 home=$work/$1
  first_use "$user"
  local pid=${pid_of[$user]}
  # The cat, then the own-photo card.
  click $((left + 361)) $((top + 228))
  shot "$how-choice"
  click $((left + 772)) $((top + 228))
  # Settings reach the disk within half a second of a change.
  wait_for 30 0.1 grep -q '^avatar.mine=cat' "$home/config/Zinvo/zinvo.ini" ||
    fail "$user: the cat was not stored"

  local panel
  panel=$(window "$pid" '^Karakterim$' 520) || fail "$user: no creation window"
  read -r left top < <(origin "$panel")
  shot "$how-form"
  if [ "$how" = pick ]; then
    click $((left + 260)) $((top + 469))
    sleep 1
    shot "$how-dialog"
    xdotool type --delay 10 "$work/photo.jpg"
    xdotool key Return
  else
    "$dragger" "$work/photo.jpg" &
    pids+=($!)
    sleep 1
    xdotool mousemove 80 80 mousedown 1
    for step in $(seq 1 12); do
      xdotool mousemove $((80 + (left + 260 - 80) * step / 12)) $((80 + (top + 469 - 80) * step / 12))
      sleep 0.08
    done
    sleep 0.3
    shot "$how-hover"
    xdotool mouseup 1
  fi
  sleep 1
  shot "$how-photo"
  click $((left + 260)) $((top + 566))  # the consent
  shot "$how-consent"
  click $((left + 260)) $((top + 696))  # create
  shot "$how-generating"
  for _ in $(seq 1 200); do
    grep -q '^character.mine=' "$home/config/Zinvo/zinvo.ini" && break
    sleep 0.1
  done
  grep -q '^character.mine=' "$home/config/Zinvo/zinvo.ini" || fail "$user: no character installed"
  [ "$(ls "$(user_data "$user")/characters/mine" | wc -l)" = 18 ] || fail "$user: not 18 poses"
  sleep 1
  shot "$how-result"

  # The stage shows the drawn character.
  user_start "$user" --scene knock --quit-after 5
  local scene=${pid_of[$user]}
  sleep 2.5
  shot "$how-stage"
  wait "$scene" || true
  kill "$pid" 2>/dev/null || true
}

relaunch() {  # user: Japanese picked in the first-use window restarts the program in it
  local user=$1 home=$work/$1
  first_use "$user"
  local pid=${pid_of[$user]}
  click $((left + 769)) $((top + 36))
  xdotool key Home Down Return  # English, then Japanese
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$pid" 2>/dev/null || fail "$user: the program did not end"
  grep -q '^appLanguage=ja' "$home/config/Zinvo/zinvo.ini" || fail "$user: Japanese not stored"
  local again
  for _ in $(seq 1 100); do
    # xdotool's name search reads only Latin-1 titles: compare the UTF-8 ones.
    again=$(for w in $(xdotool search --all --onlyvisible --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$w")" = 自分のキャラ ] && echo "$w"
    done | head -1 || true)
    [ -n "$again" ] && break
    sleep 0.1
  done
  [ -n "$again" ] || fail "$user: no restart in Japanese"
  sleep 0.5
  shot relaunch-japanese
  kill "$(xdotool getwindowpid "$again")" 2>/dev/null || true
}

echo "--- 1: a photo picked in the file dialog"
create a pick
echo "--- 2: a photo dropped on the drop zone"
create b drop
echo "--- 3: another language picked on first use restarts the program in it"
relaunch c
echo "ok"
