# Sourced by the whole-program scripts that need two paired installations
# (sources desktop.sh): A and B, users a and b, pair through their pairing
# windows as a user would (see tests/e2e/pairing.sh). ZINVO_E2E_LANG, when
# set, is both profiles' application language.
#   pair_profiles      writes both profiles' settings
#   pair_window USER   USER's pairing window (440 points wide), once it shows
#   pair_two           starts A and B and pairs them
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"

pair_profiles() {
  local user
  for user in a b; do
    # No introduction: its scene would hold the stage for a long while.
    user_profile $user introPlayed=true introShown=true avatar.mine=cat \
      ${ZINVO_E2E_LANG:+appLanguage=$ZINVO_E2E_LANG}
  done
}

pair_window() { window "${pid_of[$1]}" '^Zinvo$' 440; }

pair_two() {
  local a b left top w
  user_start a
  a=$(pair_window a) || return 1
  xdotool windowmove "$a" 40 120
  focus "$a"
  xdotool type --delay 20 "Ada"
  xdotool key Tab space
  sleep 1.5
  read -r left top < <(origin "$a")
  xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
  xdotool key ctrl+c
  until_setting a myName Ada || return 1

  user_start b
  b=$(pair_window b) || return 1
  xdotool windowmove "$b" 900 120
  focus "$b"
  xdotool key Tab Tab space
  sleep 0.5
  xdotool key ctrl+a ctrl+v Tab
  xdotool type --delay 20 "Bora"
  xdotool key shift+Tab Return
  until_setting b partnerName Ada || return 1
  until_setting a partnerName Bora || return 1
  # "Başla" closes each window.
  for w in "$b" "$a"; do
    focus "$w"
    xdotool key Tab space
    sleep 0.3
  done
}
