#!/usr/bin/env bash
# "--panel-snapshot DIR" photographs the character choice, the pairing window
# and the home panel into DIR on the test profile; as the last argument it
# takes no pictures and the launch goes on with the next switch.
set -euo pipefail
source "$(dirname "$0")/../support/selftest.sh"
selftest_home "$@"

selftest_run --panel-snapshot "$out" --quit-after 4.5
expect_match "^panel snapshot $out/avatar.png size=\([0-9.]+, [0-9.]+\)$"
expect_match "^panel snapshot $out/pairing.png size=\(440.0, [0-9.]+\)$"
expect_line "panel snapshot $out/home.png size=(720.0, 620.0)"
[ "$(grep -c '^panel snapshot ' <<<"$log")" = 3 ] || fail "expected three pictures"
read -r w h < <(sed -n 's/^panel snapshot .*avatar.png size=(\([0-9]*\).0, \([0-9]*\).0)$/\1 \2/p' <<<"$log")
expect_png "$out/avatar.png" "$w" "$h"
read -r h < <(sed -n 's/^panel snapshot .*pairing.png size=(440.0, \([0-9]*\).0)$/\1/p' <<<"$log")
expect_png "$out/pairing.png" 440 "$h"
expect_png "$out/home.png" 720 620

echo "--- last argument: no pictures, the next switch runs"
rm -f "$out"/*
selftest_run --quit-after 3 --paper --snapshot "$out" --panel-snapshot
! grep -q '^panel snapshot ' <<<"$log" || fail "pictures without a folder"
[ -s "$out/paper.png" ] || fail "the paper did not open"
[ ! -e "$out/avatar.png" ] || fail "the panel sequence ran"
echo ok
