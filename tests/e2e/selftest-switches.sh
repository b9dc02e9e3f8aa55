#!/usr/bin/env bash
# The developer launch switches without scripts of their own:
#   "--character-test A B" with sheets that cannot be read prints
#   "CHARACTER error" and the launch goes on, on the test profile;
#   "--partner --home" opens the home panel after 0.8 s as well.
set -euo pipefail
source "$(dirname "$0")/../support/selftest.sh"
selftest_home "$@"

selftest_run --character-test "$home/none-1.png" "$home/none-2.png" --quit-after 2
expect_match '^CHARACTER error .+'
! grep -q '^CHARACTER installed' <<<"$log" || fail "installed from nothing"

selftest_run --partner --home --snapshot "$out" --quit-after 3.5
expect_line "home snapshot 1 saved"
expect_png "$out/home_1.png" 720 620
echo ok
