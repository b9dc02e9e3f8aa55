#!/usr/bin/env bash
# "--snapshot DIR" photographs every stage window from its layer tree at 0.7
# and 1.6 s after it is shown, numbered in the order taken across windows,
# and prints a line per picture; the toast's picture shows its pink pill and
# the heart burst's picture shows hearts in flight. Keeps the pictures when
# ZINVO_E2E_KEEP names a folder.
set -euo pipefail
zinvo=$1 xsession=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data LANG=tr_TR.UTF-8
mkdir -p "$HOME" "$work/snaps"

"$xsession" "$zinvo" --mute --stage-test --snapshot "$work/snaps" --quit-after 2.4 >"$work/out.log" 2>&1
[ -n "${ZINVO_E2E_KEEP:-}" ] && cp "$work"/snaps/*.png "$work/out.log" "$ZINVO_E2E_KEEP/"
cat "$work/out.log"
fail() { echo "FAIL: $*"; exit 1; }

# The windows were shown in this order: hit, lip, toast, burst; the sprinkle
# 0.5 s later, gone after 1.3 s. So 0.7 s gives 01-04, the sprinkle's 0.7 s
# gives 05, 1.6 s gives 06-09, and the sprinkle is gone before its 1.6 s.
expected="snap_01_t0.7.png snap_02_t0.7.png snap_03_t0.7.png snap_04_t0.7.png snap_05_t0.7.png
snap_06_t1.6.png snap_07_t1.6.png snap_08_t1.6.png snap_09_t1.6.png"
actual=$(cd "$work/snaps" && ls | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$(echo $expected)" ] || fail "pictures: $actual"
grep -c '^snapshot ' "$work/out.log" | grep -qx 9 || fail "expected nine snapshot lines"

# A picture line gives its window's frame and level; the picture has the frame's size.
toast_line=$(grep "^snapshot $work/snaps/snap_03_t0.7.png " "$work/out.log") || fail "no line for the toast"
[[ $toast_line =~ frame=\(([0-9.]+),\ ([0-9.]+),\ ([0-9.]+),\ ([0-9.]+)\)\ level=26$ ]] || fail "toast line: $toast_line"
w=${BASH_REMATCH[3]%.*} h=${BASH_REMATCH[4]%.*}
[ "$(identify -format '%w %h' "$work/snaps/snap_03_t0.7.png")" = "$w $h" ] || fail "toast picture size"
grep -q "^snapshot $work/snaps/snap_02_t0.7.png frame=(635.0, 869.0, 170.0, 31.0) level=27$" "$work/out.log" ||
  fail "the lip's line"

# How many pixels of a picture are of the pill's or the hearts' pinks and reds.
pinkish() {
  convert "$1" -fx 'r > 0.75 && g < 0.5 && b > 0.2 && b < 0.7 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}
(( $(pinkish "$work/snaps/snap_03_t0.7.png") > 1500 )) || fail "the toast's picture shows no pill"
(( $(pinkish "$work/snaps/snap_04_t0.7.png") > 300 )) || fail "the burst's picture shows no hearts"
# The rest of an overlay picture is the mid grey.
[ "$(convert "$work/snaps/snap_04_t0.7.png" -format '%[fx:int(255*p{2,2}.r+0.5)] %[fx:int(255*p{2,2}.g+0.5)] %[fx:int(255*p{2,2}.b+0.5)] %[fx:p{2,2}.a]' info:)" = "153 153 153 1" ] ||
  fail "no grey background"
grep -q '^snapshot failed' "$work/out.log" && fail "a picture failed"
echo "ok"
