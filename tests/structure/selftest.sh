#!/usr/bin/env bash
# The include check runs on a small tree that breaks each rule in each form
# it must read, and on the forms that are allowed.
#   usage: selftest.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() {  # FILE LINES...
    mkdir -p "$(dirname "$tree/main/$1")"
    local file=$1
    shift
    printf '%s\n' "$@" >"$tree/main/$file"
}

put notes/Note.h 'struct Note {};'
put home/Card.h 'struct Card {};'
put notes/Angled.cpp '#include <home/Card.h>'
put notes/Up.cpp '#include "../home/Card.h"'
put notes/Spaced.cpp '  #  include   "home/Card.h"'
put notes/Macro.cpp '#include NOTE_HEADER'
put notes/Out.cpp '#include "../../tests/x.h"'
put home/Fine.cpp '#include "../notes/Note.h"' '#include <notes/Note.h>' '#include "Card.h"' \
    '#include <QString>' '#include "Missing.h"'

status=0
expect() {  # NAME EXPECTED ACTUAL
    if [[ $2 != "$3" ]]; then
        echo "$1: expected"
        echo "$2"
        echo "got"
        echo "$3"
        status=1
    fi
}

actual=$(bash "$here/includes.sh" "$tree" | sort || true)
expected='notes/Angled.cpp:1: notes may not include home/Card.h
notes/Macro.cpp:1: an include that names no file in main/ the check can read: #include NOTE_HEADER
notes/Out.cpp:1: an include that names no file in main/ the check can read: #include "../../tests/x.h"
notes/Spaced.cpp:1: notes may not include home/Card.h
notes/Up.cpp:1: notes may not include home/Card.h'
expect includes.sh "$expected" "$actual"

[[ $status == 0 ]] && echo "the checks find every case"
exit $status
