#!/usr/bin/env bash
# The include and window checks run on a small tree that breaks each rule in
# each form they must read, and on the forms that are allowed.
#   usage: selftest.sh [QT_WIDGETS_INCLUDE_DIRS]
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

rm -rf "$tree/main"
# A client part by a network class in its source, one by naming it; a widget
# by way of a widget class of ours.
put cloud/Socket.h '#pragma once' 'class Socket {' '  public:' '    void open();' '};'
put cloud/Socket.cpp '#include "cloud/Socket.h"' '#include <QWebSocket>' 'void Socket::open() { QWebSocket s; }'
put cloud/Pairing.h '#pragma once' 'class Socket;' 'class Pairing {' '    Socket* socket_;' '};'
put cloud/Words.h '#pragma once' 'struct Words {};'
put stage/Frame.h '#pragma once' '#include <QLabel>' 'class Frame : public QLabel {};'
put home/Page.h '#pragma once' '#include "stage/Frame.h"' 'class Page final' '    : public Frame {' '};'
put home/Page.cpp '#include "home/Page.h"' '#include "cloud/Pairing.h"' '#include "cloud/Words.h"'
put home/Model.h '#pragma once' '#include "cloud/Socket.h"'
put home/Badge.cpp '#include <QWidget>' '#include "home/Model.h"' 'class Badge : public QWidget {};'
put home/Control.cpp '#include "cloud/Pairing.h"' '#include "cloud/Socket.h"'
put home/Paint.cpp '#include "home/Page.h"' '#include "cloud/Socket.h"' 'void Page::paint() {}'

actual=$(bash "$here/windows.sh" "$tree" "${1:-}" | sort || true)
expected='home/Badge.cpp: a window includes cloud/Socket.h through home/Model.h; let a controller talk to the cloud
home/Page.cpp: a window includes cloud/Pairing.h; let a controller talk to the cloud
home/Paint.cpp: a window includes cloud/Socket.h; let a controller talk to the cloud'
expect windows.sh "$expected" "$actual"

[[ $status == 0 ]] && echo "the checks find every case"
exit $status
