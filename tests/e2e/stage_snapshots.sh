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

# Pictures are numbered 01, 02, ... in the order taken, across windows, and
# named after their delay; each has a line with its window's frame and level.
files=$(cd "$work/snaps" && ls)
n=0
for f in $files; do
  n=$((n + 1))
  [[ $f =~ ^snap_$(printf %02d $n)_t(0\.7|1\.6)\.png$ ]] || fail "picture $n is $f"
  grep -q "^snapshot $work/snaps/$f frame=(" "$work/out.log" || fail "no line for $f"
done
(( n >= 9 )) || fail "only $n pictures"
# Every 0.7 s picture comes before every 1.6 s one here: all windows but the
# sprinkle were shown at once, and the sprinkle's 0.7 s falls at 1.2 s.
[ "$(echo "$files" | sed 's/.*_t//' | uniq | tr '\n' ' ')" = "0.7.png 1.6.png " ] || fail "delays out of order"

# The picture of the window with this frame at this delay.
picture() { sed -n "s|^snapshot \($work/snaps/snap_[0-9]*_t$2.png\) frame=($1) level=[0-9]*$|\1|p" "$work/out.log"; }
toast=$(sed -n 's/^stage window toast frame=(\([^)]*\)).*/\1/p' "$work/out.log")
[ -n "$(picture "$toast" 0.7)" ] && [ -n "$(picture "$toast" 1.6)" ] || fail "the toast was not photographed twice"
[ -n "$(picture '635.0, 869.0, 170.0, 31.0' 0.7)" ] || fail "no picture of the notch lip"
burst="700.0, 250.0, 300.0, 300.0"

# A picture has its window's frame size, one pixel per point.
w=$(cut -d, -f3 <<<"$toast" | tr -d ' ') h=$(cut -d, -f4 <<<"$toast" | tr -d ' ')
[ "$(identify -format '%w %h' "$(picture "$toast" 0.7)")" = "${w%.*} ${h%.*}" ] || fail "toast picture size"

# How many pixels of a picture are of the pill's or the hearts' pinks and reds.
pinkish() {
  convert "$1" -fx 'r > 0.75 && g < 0.5 && b > 0.2 && b < 0.7 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}
(( $(pinkish "$(picture "$toast" 0.7)") > 1500 )) || fail "the toast's picture shows no pill"
# Bursts start 0.4, 1.3 and 2.7 s after the window shows and last 0.8 s, so
# the pictures catch hearts in flight. On a loaded machine a late run loop can
# start a burst in the very pass that takes the next picture, so one of the
# two may show the hearts only just leaving the centre.
inflight=0
for t in 0.7 1.6; do
  (( $(pinkish "$(picture "$burst" $t)") > 300 )) && inflight=$((inflight + 1))
done
(( inflight > 0 )) || fail "no picture of the burst shows hearts in flight"
# The rest of an overlay picture is the mid grey.
[ "$(convert "$(picture "$burst" 0.7)" -format '%[fx:int(255*p{2,2}.r+0.5)] %[fx:int(255*p{2,2}.g+0.5)] %[fx:int(255*p{2,2}.b+0.5)] %[fx:p{2,2}.a]' info:)" = "153 153 153 1" ] ||
  fail "no grey background"
grep -q '^snapshot failed' "$work/out.log" && fail "a picture failed"
echo "ok"
