#!/usr/bin/env bash
# With a snapshot folder, "--composer" saves a picture of the composer a
# second after it opens and logs it, and "--paper" fills the letter paper
# with its sample letter and saves "paper.png". A picture that cannot be
# written is reported as failed, never as saved.
set -euo pipefail
zinvo=$1 xsession=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8
fail() { echo "FAIL: $*"; exit 1; }
size() { identify -format '%w %h' "$1"; }

mkdir -p "$home/shots"
out=$("$xsession" "$zinvo" --mute --composer --snapshot "$home/shots" --quit-after 3 2>&1)
grep -qE "^composer snapshot $home/shots/composer.png size=\(400, [0-9]+\)$" <<<"$out" ||
  fail "no composer snapshot line: $out"
read -r w h <<<"$(size "$home/shots/composer.png")"
[ "$w" = 400 ] && ((h > 200)) || fail "composer picture is $w x $h"

out=$("$xsession" "$zinvo" --mute --paper --snapshot "$home/shots" --quit-after 3 2>&1)
grep -qx "paper snapshot saved" <<<"$out" || fail "no paper snapshot line: $out"
[ "$(size "$home/shots/paper.png")" = "440 440" ] || fail "paper picture is $(size "$home/shots/paper.png")"
out=$("$xsession" "$zinvo" --mute --paper --snapshot "$home/missing" --quit-after 3 2>&1)
grep -qx "paper snapshot failed $home/missing/paper.png" <<<"$out" || fail "no failure line: $out"
! grep -q "paper snapshot saved" <<<"$out" || fail "an unwritten picture was reported as saved"
echo "ok"
