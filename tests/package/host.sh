#!/usr/bin/env bash
# Installs the server's package with dpkg on a throw-away, copy-on-write view
# of this host where systemd does not run (as in a container), then runs the
# README's commands exactly as written: the server started by hand as its
# user, and a backup beside it. Run as root, in namespaces of its own:
#   unshare -m -n -p -f --mount-proc host.sh BACKEND_DEB README EMPTY_DIR
# Nothing it does reaches the host: the root's writes land in a tmpfs over
# EMPTY_DIR, and the server listens in a network namespace with only loopback.
set -euo pipefail
deb=$1 readme=$2 work=$3
fail() { echo "FAIL: $*"; exit 1; }

# The first command of the README's code blocks whose first line holds $1
# (and which holds $2, when given), with its continuation lines.
readme_command() {  # start [word]
  awk -v start="$1" -v holds="${2:-}" '
    !found && index($0, start) { found = 1; command = "" }
    found {
      sub(/^ +/, ""); more = sub(/\\$/, ""); command = command $0
      if (!more) { if (holds == "" || index(command, holds)) { print command; exit } found = 0 }
    }
  ' "$readme"
}

mount -t tmpfs none "$work"
mkdir "$work/upper" "$work/scratch" "$work/root"
root=$work/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/scratch" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
# A fresh /run holds no /run/systemd/system: to the package, systemd is not running.
mount -t tmpfs none "$root/run"
mount -t tmpfs none "$root/tmp"
ip link set lo up
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
in_root() { chroot "$root" /bin/sh -c "$1"; }

cp "$deb" "$root/tmp/zinvo-backend.deb"
in_root "dpkg -i /tmp/zinvo-backend.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
grep -q "systemd is not running here" "$work/dpkg.log" ||
  { cat "$work/dpkg.log"; fail "the installation does not say the server was not started"; }
# Owners by name, as the root's own user database knows them.
owner() { in_root "stat -c '%U:%G %a' $1"; }
for dir in /var/lib/zinvo-backend /var/backups/zinvo-backend; do
  [ "$(owner $dir)" = "zinvo-backend:zinvo-backend 700" ] || fail "$dir: $(owner $dir 2>&1)"
done

# Started as the README says, on its default address.
start=$(readme_command "runuser -u zinvo-backend -- zinvo-backend --data")
[ -n "$start" ] || fail "the README shows no command that starts the server by hand"
chroot "$root" /bin/sh -c "exec $start" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do grep -q "listening on" "$work/server.log" && break; sleep 0.1; done
grep -qx "zinvo-backend listening on http://127.0.0.1:8741" "$work/server.log" ||
  { cat "$work/server.log"; fail "the installed server did not start without systemd"; }
[ "$(owner /var/lib/zinvo-backend/backend.sqlite)" = "zinvo-backend:zinvo-backend 600" ] ||
  fail "the database: $(owner /var/lib/zinvo-backend/backend.sqlite)"

# The backup, beside the running server. Where the host has no sudo, the one
# form the README uses (sudo -u USER COMMAND...) stands in for it.
if ! in_root "command -v sudo" >/dev/null; then
  printf '#!/bin/sh\n[ "$1" = -u ] || exit 1\nuser=$2\nshift 2\nexec runuser -u "$user" -- "$@"\n' \
    >"$root/usr/local/bin/sudo"
  chmod 755 "$root/usr/local/bin/sudo"
fi
backup=$(readme_command "sudo -u zinvo-backend zinvo-backend --data /var/lib/zinvo-backend")
case $backup in *--backup*) ;; *) fail "the README shows no backup command" ;; esac
in_root "$backup" >"$work/backup.log" 2>&1 || { cat "$work/backup.log"; fail "the README's backup command: $backup"; }
copy=$(echo "$backup" | sed -n 's/.*--backup \([^ ]*\).*/\1/p')
[ "$(head -c 15 "$root$copy")" = "SQLite format 3" ] || fail "the backup is no database"
[ "$(owner "$copy")" = "zinvo-backend:zinvo-backend 600" ] || fail "the backup: $(owner "$copy")"

# runuser waits for the server it started: the server is its child.
stop_server() {
  local child
  child=$(tr -d ' ' <"/proc/$server/task/$server/children")
  kill -TERM "$child"
  wait "$server" || { cat "$work/server.log"; fail "the server did not stop cleanly"; }
}
stop_server

# The restore, the server stopped, then the server again on the restored copy.
restore=$(readme_command "sudo -u zinvo-backend zinvo-backend --data /var/lib/zinvo-backend" --restore)
[ -n "$restore" ] || fail "the README shows no restore command"
in_root "$restore" >"$work/restore.log" 2>&1 ||
  { cat "$work/restore.log"; fail "the README's restore command: $restore"; }
[ "$(owner /var/lib/zinvo-backend/backend.sqlite)" = "zinvo-backend:zinvo-backend 600" ] ||
  fail "the restored database: $(owner /var/lib/zinvo-backend/backend.sqlite)"
chroot "$root" /bin/sh -c "exec $start" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do grep -q "listening on" "$work/server.log" && break; sleep 0.1; done
grep -qx "zinvo-backend listening on http://127.0.0.1:8741" "$work/server.log" ||
  { cat "$work/server.log"; fail "the server did not start on the restored copy"; }
stop_server
echo "installed without systemd: started, backed up, restored and stopped"
