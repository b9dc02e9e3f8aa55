#!/usr/bin/env bash
# A program started from inside a mounted application image is offered the
# move into ~/Applications (an image here: APPIMAGE names the image file and
# APPDIR the mount the program runs from):
#   1. "Şimdilik buradan aç" (Escape): the launch goes on from where it is;
#   2. "Taşı ve aç" (Return): the image is copied to
#      ~/Applications/Zinvo.AppImage, the copy is started and this instance
#      quits by itself.
# The offer is photographed into $ZINVO_E2E_SHOTS when it is set.
set -euo pipefail
zinvo=$1 xsession=$2

if [ "${3:-}" != "--inside" ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  "$xsession" bash "$0" "$zinvo" "$xsession" --inside "$home"
  exit $?
fi

home=$4
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8
mkdir -p "$home/Downloads" "$XDG_CONFIG_HOME/Zinvo"
# Never a live backend.
printf '[General]\nbackendURL=http://127.0.0.1:9\n' >"$XDG_CONFIG_HOME/Zinvo/zinvo.ini"
image=$home/Downloads/Zinvo-x86_64.AppImage
# The "image": a program that notes that it was started.
printf '#!/bin/sh\necho started >"$HOME/copy-started"\n' >"$image"
chmod +x "$image"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; cat "$home/zinvo.out" 2>/dev/null; exit 1; }

launch() {
  APPIMAGE=$image APPDIR=$(dirname "$zinvo") "$zinvo" --mute >"$home/zinvo.out" 2>&1 &
  pid=$!
}
# The offer: the dialog of that process.
offer() {
  for _ in $(seq 1 100); do
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Zinvo$' 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
answer() {  # window key
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
  sleep 0.2
  xdotool key "$2"
}
running() { kill -0 "$pid" 2>/dev/null; }

echo "--- 1: open from here for now"
launch
w=$(offer) || fail "no offer"
sleep 0.5
[ -z "${ZINVO_E2E_SHOTS:-}" ] || { mkdir -p "$ZINVO_E2E_SHOTS"; import -window root "$ZINVO_E2E_SHOTS/move-offer.png"; }
answer "$w" Escape
sleep 2
running || fail "the launch did not go on"
! xdotool search --all --onlyvisible --pid "$pid" --name '^Zinvo$' >/dev/null 2>&1 || fail "the offer stayed"
[ ! -e "$home/Applications" ] || fail "something was moved"
kill "$pid"; wait "$pid" 2>/dev/null || true

echo "--- 2: move and open"
launch
w=$(offer) || fail "no offer the second time"
sleep 0.5
answer "$w" Return
for _ in $(seq 1 50); do running || break; sleep 0.1; done
running && fail "the old instance did not quit"
pid=
cmp -s "$image" "$home/Applications/Zinvo.AppImage" || fail "no copy in ~/Applications"
[ -x "$home/Applications/Zinvo.AppImage" ] || fail "the copy cannot be started"
for _ in $(seq 1 30); do [ -f "$home/copy-started" ] && break; sleep 0.1; done
[ -f "$home/copy-started" ] || fail "the copy was not started"
echo "ok"
