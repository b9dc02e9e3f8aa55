#!/usr/bin/env bash
# "--moment-test DIR": a surprise scene, a gift parked on the shelf and
# opened, the shown character's hug pose as a photo surprise photographed on
# its card, and a knock.
set -euo pipefail
source "$(dirname "$0")/../support/selftest.sh"
selftest_home "$@"

selftest_run --moment-test "$out" --snapshot "$home/snaps" --quit-after 33
expect_line "scene start: SurpriseScene"
expect_match '^gifts on shelf: [0-9]+$'
expect_match '^shelf window: \([0-9.-]+, [0-9.-]+, 70\.0, 72\.0\)$'
bytes=$(sed -n 's/^photo bytes: //p' <<<"$log")
((bytes > 1000)) || fail "photo bytes: $bytes"
frame=$(sed -n 's/^photo card frame: (\(.*\))$/\1/p' <<<"$log")
[ -n "$frame" ] || fail "no photo card"
IFS=', ' read -r _ _ w h <<<"$frame"
expect_png "$out/photocard.png" "${w%.0}" "${h%.0}"
expect_line "scene start: KnockScene"
# The opened gift left the test profile's gift file.
python3 -c 'import json,sys; assert json.load(open(sys.argv[1])) == []' \
  "$home/data/VendrixPrototype/test.gifts.json" 2>/dev/null || fail "the gift stayed in the file"
echo ok
