#!/usr/bin/env bash
# cpack makes "zinvo" and "zinvo-backend" from the build tree; lintian finds
# no error in them; unpacked into a throw-away root they hold what an
# installation needs, the service's unit is sandboxed under its own user, and
# the installed programs run with neither the build nor the source tree in
# reach (hidden under empty mounts where the test may mount): the backend
# links no GUI library and reads its settings file, and the program carries
# the backend it was built for, draws a scene from its own resources, loads
# its sound and calendar modules from the installed folder and leaves its
# links to the installed desktop entry. As root, the server's package is also
# installed with dpkg where systemd does not run (host.sh).
#   packages.sh BUILD_DIR XSESSION BACKEND_URL BACKEND_KEY
set -euo pipefail
build=$1 xsession=$2 url=$3 key=$4
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
backend_pid=
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
program_deb=$(ls "$work"/out/zinvo_*.deb) backend_deb=$(ls "$work"/out/zinvo-backend_*.deb) ||
  fail "packages missing: $(ls "$work/out")"

# What each package holds, and what it asks of the system.
has() { dpkg-deb -c "$1" | awk '{print $NF}' | grep -qx "./${2#/}" || fail "$(basename "$1") lacks $2"; }
for f in /usr/bin/zinvo /usr/share/applications/zinvo.desktop \
  /usr/share/icons/hicolor/scalable/apps/zinvo.svg /usr/share/icons/hicolor/48x48/apps/zinvo.png \
  /usr/share/icons/hicolor/256x256/apps/zinvo.png /usr/share/doc/zinvo/Caveat-OFL.txt \
  /usr/share/doc/zinvo/LICENSE-tabler-icons.txt /usr/share/doc/zinvo/privacy_en.md \
  /usr/share/doc/zinvo/copyright /usr/share/doc/zinvo/changelog.gz; do
  has "$program_deb" "$f"
done
for f in /usr/bin/zinvo-backend /usr/lib/systemd/system/zinvo-backend.service \
  /usr/lib/sysusers.d/zinvo-backend.conf /etc/zinvo-backend/backend.ini \
  /usr/share/doc/zinvo-backend/copyright /usr/share/doc/zinvo-backend/changelog.gz; do
  has "$backend_deb" "$f"
done
# The names a package depends on, one a line.
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | awk '{print $1}'; }
for d in libqt6core6 libqt6widgets6 qt6-qpa-plugins libical3 libpulse0; do
  depends "$program_deb" | grep -qx "$d" || fail "zinvo does not depend on $d"
done
for d in libqt6core6 libqt6sql6-sqlite adduser; do
  depends "$backend_deb" | grep -qx "$d" || fail "zinvo-backend does not depend on $d"
done
if command -v lintian >/dev/null; then
  lintian --fail-on error "$program_deb" "$backend_deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian finds errors"; }
fi
dpkg-deb --ctrl-tarfile "$backend_deb" | tar -x -C "$work" ./conffiles ./postinst
grep -qx /etc/zinvo-backend/backend.ini "$work/conffiles" || fail "the settings are no conffile"
grep -q "systemd-sysusers zinvo-backend.conf" "$work/postinst" && grep -q "adduser --system" "$work/postinst" ||
  fail "postinst does not make the server's user"

root=$work/root
mkdir "$root"
dpkg -x "$program_deb" "$root"
dpkg -x "$backend_deb" "$root"
grep -qx "u zinvo-backend - .*" "$root/usr/lib/sysusers.d/zinvo-backend.conf" || fail "sysusers entry"
grep -qx "MimeType=x-scheme-handler/vendrix;" "$root/usr/share/applications/zinvo.desktop" ||
  fail "the desktop entry opens no links"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/zinvo.desktop" || fail "desktop entry"
fi
# The server runs on a host without a display; it draws characters with a
# module of its own.
bash "$source_dir/tests/structure/headless.sh" "$root/usr/bin/zinvo-backend" >/dev/null ||
  fail "the installed server links a GUI library"
[ -n "$(find "$root/usr/lib" -path '*/zinvo-backend/zinvo_backend_drawing.so')" ] ||
  fail "no drawing module for the server"
# The modules beside nothing else of the build: everything the program needs
# is in the root, and nothing installed names the trees it was built from.
[ -f "$root/usr/lib/zinvo/zinvo_sound.so" ] || [ -n "$(find "$root/usr/lib" -path '*/zinvo/zinvo_sound.so')" ] ||
  fail "no sound module"
if grep -rlF -e "$build" -e "$source_dir" "$root"; then fail "installed files name the build"; fi
# The program carries the backend it was built for.
grep -qaF "$url" "$root/usr/bin/zinvo" && grep -qaF "$key" "$root/usr/bin/zinvo" ||
  fail "the program lacks its built-in backend $url"

# The unit: its own user, state and settings folders, and the sandbox.
unit=$root/usr/lib/systemd/system/zinvo-backend.service
for line in User=zinvo-backend Group=zinvo-backend StateDirectory=zinvo-backend \
  ConfigurationDirectory=zinvo-backend \
  "ExecStart=/usr/bin/zinvo-backend --data /var/lib/zinvo-backend --config /etc/zinvo-backend/backend.ini" \
  NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes PrivateDevices=yes \
  "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX" CapabilityBoundingSet= \
  SystemCallFilter=@system-service WantedBy=multi-user.target; do
  grep -qxF "$line" "$unit" || fail "the unit lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  # Checked against this system's units, with the program where the unit runs it.
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/zinvo-backend.service"
  systemd-analyze verify "$work/zinvo-backend.service" || fail "systemd-analyze verify"
fi

# Installed with dpkg where systemd does not run, the server starts and is
# backed up with the README's commands.
if [ "$(id -u)" = 0 ] && unshare -m -n -p -f true 2>/dev/null; then
  mkdir "$work/host"
  unshare -m -n -p -f --mount-proc bash "$source_dir/tests/package/host.sh" "$backend_deb" \
    "$source_dir/README.md" "$work/host" || fail "the package on a host without systemd"
else
  echo "skipped: installing the server's package needs root and namespaces"
fi

# Becomes the command, with the build and source trees out of reach where
# mounts are allowed; run in a subshell.
cp "$xsession" "$work/xsession"
isolated() {
  if unshare -m true 2>/dev/null; then
    exec unshare -m bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' \
      isolate "$build" "$source_dir" "$@"
  fi
  exec "$@"
}

# The server with the packaged settings file, on a free port.
mkdir "$work/data"
isolated "$root/usr/bin/zinvo-backend" --data "$work/data" \
  --config "$root/etc/zinvo-backend/backend.ini" --listen 127.0.0.1:0 >"$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 1 100); do grep -q "listening on" "$work/backend.log" && break; sleep 0.1; done
grep -q "^zinvo-backend listening on http://127.0.0.1:" "$work/backend.log" ||
  { cat "$work/backend.log"; fail "the installed server did not start"; }
kill "$backend_pid"
wait "$backend_pid" || fail "the installed server did not stop cleanly"
backend_pid=

# The program, as a user would start it, away from any live backend.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data LANG=tr_TR.UTF-8
export PATH=$root/usr/bin:$PATH XDG_DATA_DIRS=$root/usr/share:/usr/share
mkdir -p "$XDG_CONFIG_HOME/Zinvo" "$XDG_DATA_HOME/calendars" "$work/snaps"
printf '[General]\nbackendURL=http://127.0.0.1:9\nnightQuiet=false\ncalendarEnabled=true\nintroPlayed=true\n' \
  >"$XDG_CONFIG_HOME/Zinvo/zinvo.ini"
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:walk\r\nSUMMARY:Walk\r\nDTSTART:20300105T180000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
  >"$XDG_DATA_HOME/calendars/walk.ics"

(isolated "$work/xsession" zinvo --mute --scene heart --snapshot "$work/snaps" \
  --quit-after 2.4) >"$work/scene.log" 2>&1 || { cat "$work/scene.log"; fail "the scene run failed"; }
# How many pixels of a picture are near a colour, or far from it.
near() {
  convert "$1" -alpha off -fuzz "$3" -fill black +opaque "$2" -fill white -opaque "$2" \
    -precision 16 -format '%[fx:int(mean*w*h)]' info:
}
far() {
  convert "$1" -alpha off -fuzz "$3" -fill white +opaque "$2" -fill black -opaque "$2" \
    -precision 16 -format '%[fx:int(mean*w*h)]' info:
}
pictures=$(sed -n "s|^snapshot \($work/snaps/[^ ]*\.png\) .*|\1|p" "$work/scene.log")
[ -n "$pictures" ] || { cat "$work/scene.log"; fail "no snapshot of the scene"; }
heart=0 drawn=0
for picture in $pictures; do
  # The heart's pink, and everything but the overlay's mid grey (the
  # character's sprite).
  n=$(near "$picture" 'rgb(255,77,110)' 20%)
  ((n > heart)) && heart=$n
  n=$(far "$picture" 'rgb(153,153,153)' 6%)
  ((n > drawn)) && drawn=$n
done
((heart > 300 && drawn > 5000)) || fail "the scene's pictures show no heart ($heart) or character ($drawn)"

# A note arriving plays its sound and the calendar is read: both modules load,
# from the installed folder. The installed desktop entry opens the links,
# under no entry of the user's own.
(isolated "$work/xsession" env LD_DEBUG=files zinvo --deliver-note Merhaba --quit-after 6) >"$work/modules.log" 2>&1 || { grep -v 'file=\|^ *[0-9]*:' "$work/modules.log"; fail "the launch failed"; }
for module in zinvo_sound zinvo_calendar; do
  grep -Eq "file=$root/usr/lib/(.*/)?zinvo/$module\.so \[0\]; +dynamically loaded" "$work/modules.log" ||
    { grep -v '^ *[0-9]*:' "$work/modules.log"; fail "$module was not loaded from the installed folder"; }
done
if grep -q "^Module .* could not be loaded" "$work/modules.log"; then fail "a module did not load"; fi
[ ! -e "$XDG_DATA_HOME/applications/zinvo.desktop" ] || fail "a user entry hides the installed one"
grep -qx "x-scheme-handler/vendrix=zinvo.desktop" "$XDG_CONFIG_HOME/mimeapps.list" ||
  fail "links do not default to the installed entry"
echo "packages: $(basename "$program_deb") $(basename "$backend_deb")"
