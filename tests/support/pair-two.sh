# Sourced inside an X session by the whole-program scripts that need two
# paired installations: A and B, each with its own profile under $work, pair
# through their pairing windows as a user would (see tests/e2e/pairing.sh).
# ZINVO_E2E_LANG, when set, is both profiles' application language.
#   pair_profiles WORK BACKEND_ADDRESS   writes both profiles' settings
#   pair_two ZINVO WORK                  starts A and B and pairs them; their
#                                        pids are left in pair_pids (A first)
pair_pids=()

pair_profiles() {  # work address
  for user in a b; do
    mkdir -p "$1/$user/config/Zinvo"
    # No introduction: its scene would hold the stage for a long while.
    printf '[General]\nbackendURL=%s\nintroPlayed=true\nintroShown=true\navatar.mine=cat\n' "$2" \
      >"$1/$user/config/Zinvo/zinvo.ini"
    # ZINVO_E2E_LANG photographs the same run in another language.
    [ -z "${ZINVO_E2E_LANG:-}" ] || echo "appLanguage=$ZINVO_E2E_LANG" >>"$1/$user/config/Zinvo/zinvo.ini"
  done
}

pair_setting() {  # work user key
  sed -n "s/^$3=//p" "$1/$2/config/Zinvo/zinvo.ini"
}

pair_start() {  # zinvo work user [args...]
  local zinvo=$1 work=$2 user=$3
  shift 3
  HOME=$work/$user XDG_CONFIG_HOME=$work/$user/config XDG_DATA_HOME=$work/$user/data \
    LANG=tr_TR.UTF-8 "$zinvo" --mute "$@" >>"$work/$user.out" 2>&1 &
  pair_pids+=($!)
}

pair_window() {  # pid: its 440-point-wide pairing window
  for _ in $(seq 1 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Zinvo$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = 440 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

pair_until() {  # work user key value
  for _ in $(seq 1 120); do [ "$(pair_setting "$1" "$2" "$3")" = "$4" ] && return 0; sleep 0.1; done
  return 1
}

pair_two() {  # zinvo work
  local zinvo=$1 work=$2 a b left top
  pair_start "$zinvo" "$work" a
  a=$(pair_window "${pair_pids[0]}") || return 1
  xdotool windowmove "$a" 40 120
  xdotool windowactivate --sync "$a" >/dev/null 2>&1 || xdotool windowfocus --sync "$a"
  sleep 0.3
  xdotool type --delay 20 "Ada"
  xdotool key Tab space
  sleep 1.5
  read -r left top < <(LC_ALL=C xwininfo -id "$a" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
  xdotool mousemove $((left + 220)) $((top + 177)) click --repeat 3 --delay 80 1
  xdotool key ctrl+c
  pair_until "$work" a myName Ada || return 1

  pair_start "$zinvo" "$work" b
  b=$(pair_window "${pair_pids[1]}") || return 1
  xdotool windowmove "$b" 900 120
  xdotool windowactivate --sync "$b" >/dev/null 2>&1 || xdotool windowfocus --sync "$b"
  sleep 0.3
  xdotool key Tab Tab space
  sleep 0.5
  xdotool key ctrl+a ctrl+v Tab
  xdotool type --delay 20 "Bora"
  xdotool key shift+Tab Return
  pair_until "$work" b partnerName Ada || return 1
  pair_until "$work" a partnerName Bora || return 1
  # "Başla" closes each window.
  for w in "$b" "$a"; do
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || xdotool windowfocus --sync "$w"
    sleep 0.3
    xdotool key Tab space
    sleep 0.3
  done
}
