#!/usr/bin/env bash
# "--games-test DIR" plays its script for both sides on the test profile,
# prints what the stores report and saves the goals screen and every game
# screen for each side; then the partner panel (inbox tab, later send tab)
# and the home panel on its together page are photographed.
set -euo pipefail
source "$(dirname "$0")/../support/selftest.sh"
selftest_home "$@"

# Rendering eleven screens takes a while on a loaded machine.
selftest_run --games-test "$out" --quit-after 8
expect_line 'goals: ["Tatil kasası 12500/40000", "Araba 0/250000"]'
expect_match '^needsYou me: \[.*\] partner: \[.*\]$'
expect_line "xox winner: me quiz matched: true memory score: 1 0 open: 2"
expect_line "after miss → memory turn: partner open: 0"
expect_line "game snapshots saved"
expect_line "panel snapshots saved"
expect_line "panel snapshot $out/together.png size=(720.0, 620.0)"
expect_line "panel snapshot $out/partner.png size=(560.0, 680.0)"
expect_line "panel snapshot $out/partner_send.png size=(560.0, 680.0)"
expect_png "$out/together.png" 720 620
expect_png "$out/partner.png" 560 680
expect_png "$out/partner_send.png" 560 680
# The partner panel opened on its inbox, then on its send tab.
! cmp -s "$out/partner.png" "$out/partner_send.png" || fail "the same tab twice"

expect_png "$out/goals.png" 816 960
for game in xox daily quiz draw memory; do
  for side in me partner; do expect_png "$out/game_${game}_$side.png" 816 960; done
done
# The home panel opened without its snapshot tour.
! grep -q "^home snapshot" <<<"$log" || fail "the snapshot tour ran"
# Everything stays on the test profile.
expect_setting test.goals 'Tatil kas'
expect_setting test.games 'xox'
expect_no_setting goals
expect_no_setting games

echo "--- a second run keeps the games where the first left them"
selftest_run --games-test "$out" --quit-after 3
expect_line 'goals: ["Tatil kasası 12500/40000", "Araba 0/250000"]'
# The memory turn is the partner's now, so this run's turns are refused.
expect_line "xox winner: me quiz matched: true memory score: 1 0 open: 0"
echo ok
