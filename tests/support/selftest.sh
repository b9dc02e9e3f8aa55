# Sourced by the whole-program scripts of the launch-argument self-tests: a
# throw-away profile, one run of zinvo under the X session, and checks of the
# lines it printed and the files it wrote.
#   selftest_home "$@"            with the script's own arguments, ZINVO XSESSION:
#                                 a fresh profile in $home, removed on exit, and
#                                 its output folder $out
#   selftest_run ARG...           runs zinvo --mute ARG... and keeps its lines in $log
#   expect_line TEXT              a printed line is exactly TEXT
#   expect_match REGEX            a printed line matches REGEX
#   expect_png FILE W H           FILE is a PNG of W x H pixels, not blank
#   expect_setting KEY REGEX      the profile's KEY matches REGEX
#   expect_no_setting KEY         the profile has no KEY
home=
out=
log=

fail() {
  echo "FAIL: $*"
  [ -z "$log" ] || { echo "--- the run's lines"; printf '%s\n' "$log" | grep -v '^snapshot '; }
  exit 1
}

selftest_home() {  # zinvo xsession
  zinvo=$1 xsession=$2
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  out=$home/out
  mkdir -p "$out" "$home/config/Zinvo"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8
  # No introduction: its scene would hold the stage.
  printf '[General]\nintroPlayed=true\nintroShown=true\n' >"$home/config/Zinvo/zinvo.ini"
}

selftest_run() {
  log=$("$xsession" "$zinvo" --mute "$@" 2>&1) || fail "zinvo exited with $?"
  printf '%s\n' "$log" | grep -v '^snapshot ' || true
}

expect_line() { grep -qxF -- "$1" <<<"$log" || fail "no line: $1"; }
expect_match() { grep -qE -- "$1" <<<"$log" || fail "no line matching: $1"; }

expect_png() {  # file width height
  [ -s "$1" ] || fail "no picture $(basename "$1")"
  local size colours
  size=$(identify -format '%w %h' "$1") || fail "$(basename "$1") is no picture"
  [ "$size" = "$2 $3" ] || fail "$(basename "$1") is $size, not $2 $3"
  colours=$(convert "$1" -format '%k' info:)
  ((colours > 8)) || fail "$(basename "$1") is blank"
}

setting() { sed -n "s/^$1=//p" "$home/config/Zinvo/zinvo.ini"; }
expect_setting() { setting "$1" | grep -qE -- "$2" || fail "setting $1 is not like $2: $(setting "$1" | cut -c1-200)"; }
expect_no_setting() { [ -z "$(setting "$1")" ] || fail "setting $1 was written"; }
