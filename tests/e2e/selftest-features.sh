#!/usr/bin/env bash
# "--features-test" on the test profile: a partner note arrives sealed during a
# simulated meeting and is opened at 4 s; at 6 s a clipboard item, a list entry
# with its reminder, a journey and the morning card follow, and a water
# reminder is set for ten minutes later, every two hours.
set -euo pipefail
source "$(dirname "$0")/../support/selftest.sh"
selftest_home "$@"
reminders=$home/data/VendrixPrototype/reminders-test.json

selftest_run --features-test --snapshot "$out" --quit-after 9
expect_line "scene start: ReceivedClipScene"
# The note did not come with a delivery scene: it waited sealed.
! grep -q "^scene start: NoteDeliveryScene" <<<"$log" || fail "the note was not sealed"
ls "$out" | grep -qE '^snap_01_t0\.7\.png$' || fail "no overlay snapshots"

[ -f "$reminders" ] || fail "no test reminders file"
[ ! -e "$home/data/VendrixPrototype/reminders.json" ] || fail "the user's reminders were written"
python3 - "$reminders" <<'PY' || fail "reminders"
import json, sys
rs = json.load(open(sys.argv[1]))
by = {(r["kind"], r["text"]): r for r in rs}
note = by[("partner", "Toplantın bitince beni ara 📞")]
assert note["delivered"] and note.get("sealed") is False, note  # sealed, then opened
assert by[("list", "Süt bitti 🥛")].get("listItemID"), "list reminder"
water = by[("mine", "Su iç")]
assert water["repeatEvery"] == 7200 and not water["delivered"], water
assert any(r["kind"] == "morning" for r in rs), "morning card"
PY
grep -qE 'S.*t bitti.*byPartner|byPartner.*S.*t bitti' "$home/data/VendrixPrototype/test.sharedList.json" ||
  fail "the test list lacks the partner's entry"
grep -q 'Moda Caddesi No: 42' "$home/data/VendrixPrototype/test.sharedDrawer.json" ||
  fail "the test drawer lacks the clip"
expect_no_setting test.sharedDrawer
expect_no_setting sharedList
[ ! -e "$home/data/VendrixPrototype/sharedList.json" ] || fail "the user's list was touched"
expect_no_setting sharedDrawer
[ ! -e "$home/data/VendrixPrototype/sharedDrawer.json" ] || fail "the user's drawer was touched"
echo ok
