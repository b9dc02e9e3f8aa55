#!/usr/bin/env bash
# "--note-test" adds a partner note due after 1 s and a handwritten heart
# due after 2 s to the test file, leaving the user's own reminders untouched;
# "--reply-test" goes with it.
set -euo pipefail
source "$(dirname "$0")/../support/selftest.sh"
selftest_home "$@"
data=$home/data/VendrixPrototype
mkdir -p "$data"
echo '[]' >"$data/reminders.json"

selftest_run --note-test --reply-test --snapshot "$out" --quit-after 6
expect_line "scene start: NoteDeliveryScene"
[ "$(cat "$data/reminders.json")" = "[]" ] || fail "the user's reminders changed"
python3 - "$data/reminders-test.json" <<'PY' || fail "reminders"
import json, sys
rs = json.load(open(sys.argv[1]))
note = [r for r in rs if r["kind"] == "partner"]
assert [r["text"] for r in note] == ["Su içmeyi unutma, seni seviyorum 💧"], note
assert note[0]["delivered"], "the note was not delivered"
ink = [r for r in rs if r["kind"] == "mine"]
assert len(ink) == 1 and ink[0]["text"] == "", ink
heart, underline = ink[0]["strokes"]
assert len(heart["points"]) == 61 and len(underline["points"]) == 21
assert abs(heart["times"][-1] - 1.2) < 1e-9 and abs(underline["times"][0] - 1.6) < 1e-9
assert ink[0]["canvas"] in ([364, 170], {"width": 364, "height": 170}), ink[0]["canvas"]
assert any(r["kind"] == "calendar" for r in rs), "no calendar notice"
PY
echo ok
