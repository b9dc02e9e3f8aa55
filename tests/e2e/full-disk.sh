#!/usr/bin/env bash
# On a full disk nothing is said to be kept that is not, and once there is
# room again everything goes. A's home is a small file system of its own (a
# tmpfs in a mount namespace of this test's own); A and B pair, then the
# file system is filled to the last byte and:
#   1. A sends a letter: A is told its changes cannot be written, the letter
#      goes to B while the program runs and A's history on the disk lacks it;
#   2. A's list entry is not said to be saved;
#   3. with room again, A is told its changes are written, the letter is in
#      A's history and its list on the disk, and B holds both once.
set -euo pipefail
if [ -z "${ZINVO_FULL_DISK_NS:-}" ]; then
  if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "skipped: a mount namespace needs root"
    exit 77
  fi
  ZINVO_FULL_DISK_NS=1 exec unshare -m --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/../support/pair-two.sh"
desktop_session "$@"
shot_prefix=full-disk
mkdir -p "$work/a"
mount -t tmpfs -o size=8m,mode=0700 tmpfs "$work/a"
trap 'desktop_end; umount -l "$work/a" 2>/dev/null || true' EXIT
pair_profiles
fail() {
  echo "FAIL: $*"
  shot failed
  user_outputs
  df -h "$work/a" || true
  exit 1
}
told() { grep -qF "STORAGE $1" "$work/a.out"; }
sheet_gone() { ! xdotool search --onlyvisible --pid "${pid_of[a]}" 2>/dev/null | grep -qx "$1"; }
count_in() {  # file text: how often a JSON array's element has that text
  python3 - "$1" "$2" <<'PY'
import json, sys
try:
    items = json.load(open(sys.argv[1]))
except FileNotFoundError:
    items = []
print(sum(1 for r in items if r.get("text") == sys.argv[2]))
PY
}
once_in() { [ "$(count_in "$1" "$2")" = 1 ]; }

echo "--- A and B pair"
pair_two || fail "the two did not pair"
sleep 2

echo "--- the disk fills up"
user_quit a || fail "A had ended"
dd if=/dev/zero of="$work/a/filler" bs=4k 2>/dev/null || true
df -h "$work/a" | tail -1
user_start a --paper

echo "--- 1: a letter on the full disk"
sheet=$(window "${pid_of[a]}" '' 472) || fail "the letter paper did not open"
focus "$sheet"
xdotool type --delay 20 "Disk dolu mektubu"
xdotool key ctrl+Return
wait_for 100 0.05 sheet_gone "$sheet" || fail "the sheet stayed open"
wait_for 100 0.1 told "Değişikliklerin diske yazılamıyor" || fail "A was not told"
wait_for 200 0.1 once_in "$(user_data b)/reminders.json" "Disk dolu mektubu" ||
  fail "B did not get the letter"
! grep -qF "Disk dolu mektubu" "$work/a/config/Zinvo/zinvo.ini" ||
  fail "the history reached a full disk"

echo "--- 2: a list entry on the full disk"
xdotool key ctrl+alt+l
box=$(window "${pid_of[a]}" '' 500 600) || fail "A's list did not open"
focus "$box"
read -r left top < <(origin "$box")
xdotool mousemove $((left + 200)) $((top + 124)) click 1  # the field
xdotool type --delay 20 "Disk dolu listesi"
xdotool key Return
sleep 2
! grep -q "LIST entry saved" "$work/a.out" || fail "the entry was said to be saved"

echo "--- 3: room again"
rm -f "$work/a/filler"
wait_for 150 0.1 told "Bekleyen değişikliklerin diske yazıldı" || fail "A was not told of the written changes"
grep -qF "Disk dolu mektubu" "$work/a/config/Zinvo/zinvo.ini" || fail "A's history lost the letter"
list=$(user_data a)/sharedList.json
once_in "$list" "Disk dolu listesi" || fail "A's list on the disk lacks the entry"
wait_for 200 0.1 once_in "$(user_data b)/sharedList.json" "Disk dolu listesi" ||
  fail "B's list holds the entry $(count_in "$(user_data b)/sharedList.json" "Disk dolu listesi") times"
user_restart a || fail "A had ended"
sleep 3
once_in "$list" "Disk dolu listesi" || fail "A's list lost the entry after a restart"
once_in "$(user_data b)/reminders.json" "Disk dolu mektubu" || fail "B holds the letter twice"
echo ok
