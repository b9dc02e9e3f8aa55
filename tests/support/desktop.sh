# Sourced by the whole-program scripts that drive zinvo on a throw-away X
# desktop against the local backend. Each user (a, b, ...) has a profile of
# their own under $work/USER, and their program's lines go to $work/USER.out.
#
#   desktop_session "$@"          with the script's own arguments, ZINVO XSESSION:
#                                 starts the backend in $work/backend, runs the
#                                 script again inside scripts/xsession and exits
#                                 with its status, stopping the backend and
#                                 removing $work (kept and named when
#                                 ZINVO_E2E_KEEP is set; ZINVO_E2E_TRACE traces
#                                 the inside run). Inside it sets zinvo,
#                                 xsession, work and backend_address, and ends
#                                 the programs in pids when the script exits.
#   user_outputs                  every user's lines but picture notices
#   fail TEXT                     prints TEXT and user_outputs, exits 1
#   shot NAME                     the screen as $ZINVO_E2E_SHOTS/$shot_prefix-NAME.png
#                                 when ZINVO_E2E_SHOTS is set
#   wait_for TRIES PAUSE CMD...   runs CMD up to TRIES times, PAUSE seconds
#                                 apart, then once more; succeeds once CMD does
#
#   user_profile USER [LINE...]   USER's settings: the backend's address, LINEs
#   user_signed_in USER ACCOUNT   stores ACCOUNT (a sign-up's answer) as USER's
#                                 session
#   user_data USER                USER's data folder
#   reminders USER                USER's stored notes and letters, if any
#   user_start USER [ARG...]      zinvo --mute ARG... on USER's profile; its pid
#                                 goes to pid_of[USER] and pids (where scripts
#                                 add other helpers to end on exit)
#   user_quit USER                ends USER's program; fails if it had ended
#   user_restart USER [ARG...]    user_quit, then user_start
#   setting USER KEY              KEY's value in USER's settings
#   setting_is USER KEY VALUE     whether KEY's value is VALUE
#   until_setting USER KEY VALUE  waits up to 12 s for it to be
#
#   window_now PID NAME [W [H]]   a shown window of PID whose title matches NAME
#                                 ('' any) and of that width and height, if any
#   window PID NAME [W [H]]       the same, waiting up to 10 s for it
#   origin WINDOW                 its inside's top-left on the screen, "X Y"
#   focus WINDOW                  gives it the keyboard
#   fill_surprise X Y TEXT PHOTO  in the surprise panel whose inside starts at
#                                 X Y: types TEXT and picks the picture file
#                                 PHOTO through its file dialog
source "$(dirname "${BASH_SOURCE[0]}")/backend.sh"

pids=()
declare -A pid_of=()
shot_prefix=shot

desktop_session() {  # zinvo xsession [--inside work]
  zinvo=$1 xsession=$2
  if [ "${3:-}" = --inside ]; then
    work=$4
    backend_address=$(cat "$work/backend.address")
    trap desktop_end EXIT
    return 0
  fi
  work=$(mktemp -d)
  [ -z "${ZINVO_E2E_KEEP:-}" ] || echo "work: $work"
  trap desktop_cleanup EXIT
  backend_start "$(dirname "$zinvo")/../backend/zinvo-backend" "$work/backend" || exit 1
  echo "$backend_address" >"$work/backend.address"
  "$xsession" bash ${ZINVO_E2E_TRACE:+-x} "$0" "$zinvo" "$xsession" --inside "$work"
  exit $?
}

desktop_cleanup() {
  backend_stop
  [ -n "${ZINVO_E2E_KEEP:-}" ] || rm -rf "$work"
}

desktop_end() {  # some of the programs may have ended already
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

user_outputs() {
  local f
  for f in "$work"/*.out; do
    [ -f "$f" ] && [ "$f" != "$work/backend.out" ] || continue
    echo "--- $(basename "$f" .out)"
    grep -v '^snapshot ' "$f" || true
  done
}

fail() {
  echo "FAIL: $*"
  user_outputs
  exit 1
}

shot() {  # name
  [ -n "${ZINVO_E2E_SHOTS:-}" ] || return 0
  mkdir -p "$ZINVO_E2E_SHOTS"
  import -window root "$ZINVO_E2E_SHOTS/$shot_prefix-$1.png"
}

wait_for() {  # tries pause command...
  local tries=$1 pause=$2
  shift 2
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep "$pause"
  done
  "$@"
}

user_data() { echo "$work/$1/data/VendrixPrototype"; }
reminders() { cat "$(user_data "$1")/reminders.json" 2>/dev/null || true; }

user_profile() {  # user line...
  local ini=$work/$1/config/Zinvo/zinvo.ini
  shift
  mkdir -p "$(dirname "$ini")"
  printf '[General]\nbackendURL=%s\n' "$backend_address" >"$ini"
  [ $# = 0 ] || printf '%s\n' "$@" >>"$ini"
}

user_signed_in() {  # user account
  local data
  data=$(user_data "$1")
  jq -e '.access_token and .refresh_token and .user.id' <<<"$2" >/dev/null ||
    fail "$1 has no account to sign in with"
  mkdir -p "$data"
  chmod 700 "$data"
  # The stored expiry counts seconds from 2001.
  (umask 077 && jq -n --argjson a "$2" '{accessToken: $a.access_token,
    refreshToken: $a.refresh_token, userID: $a.user.id, expiresAt: ($a.expires_at - 978307200)}' \
    >"$data/session.json")
}

user_start() {  # user arg...
  local user=$1 home=$work/$1
  shift
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8 \
    "$zinvo" --mute "$@" >>"$work/$user.out" 2>&1 &
  pid_of[$user]=$!
  pids+=($!)
}

user_quit() {  # user
  local pid=${pid_of[$1]}
  kill "$pid" 2>/dev/null || { echo "$1's program had ended"; return 1; }
  wait "$pid" 2>/dev/null || true
}

user_restart() {  # user arg...
  user_quit "$1" || return 1
  user_start "$@"
}

setting() { sed -n "s/^$2=//p" "$work/$1/config/Zinvo/zinvo.ini"; }

setting_is() { [ "$(setting "$1" "$2")" = "$3" ]; }
until_setting() { wait_for 120 0.1 setting_is "$@"; }

window_now() {  # pid name [width [height]]
  local w by=(--pid "$1")
  [ -z "$2" ] || by+=(--name "$2")
  for w in $(xdotool search --all --onlyvisible "${by[@]}" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ -z "${3:-}" ] || [ "$WIDTH" = "$3" ] || continue
    [ -z "${4:-}" ] || [ "$HEIGHT" = "$4" ] || continue
    echo "$w"
    return 0
  done
  return 1
}

window() { wait_for 100 0.1 window_now "$@"; }

origin() {  # window
  LC_ALL=C xwininfo -id "$1" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}

focus() {  # window
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
  sleep 0.3
}

fill_surprise() {  # left top text photo
  local left=$1 top=$2
  xdotool mousemove $((left + 150)) $((top + 30)) click 1
  xdotool type --delay 20 "$3"
  xdotool mousemove $((left + 215)) $((top + 70)) click 1  # "Fotoğraf ekle"
  sleep 1.5
  xdotool type --delay 10 "$4"
  xdotool key Return
  sleep 1
}
