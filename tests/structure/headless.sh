#!/usr/bin/env bash
# Fails when the server links a window system or GUI library, or carries the
# program's resources: it must run on a host without a display.
#   usage: headless.sh SERVER_PROGRAM
set -euo pipefail
program=$1
libraries=$(ldd "$program")
if grep -E 'lib(X|xcb|xkbcommon|GL|EGL|OpenGL|Qt6(Gui|Widgets|Svg|Multimedia))' <<<"$libraries"; then
  echo "FAIL: $program links a GUI library (above)"
  exit 1
fi
if nm -C "$program" 2>/dev/null | grep -q 'qInitResources_zinvo_resources'; then
  echo "FAIL: $program carries the program's resources"
  exit 1
fi
echo "$program: $(wc -l <<<"$libraries") libraries, none of a window system"
