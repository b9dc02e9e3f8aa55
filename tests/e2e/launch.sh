#!/usr/bin/env bash
# The program starts as a tray application, stays up for --quit-after and
# exits cleanly; "--parse" as the last argument does not stop the launch,
# while "--parse" with values prints a line for each and exits at once.
set -euo pipefail
zinvo=$1 xsession=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data LANG=tr_TR.UTF-8

start=$(date +%s%N)
"$xsession" "$zinvo" --mute --quit-after 2 --parse
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "ran for ${elapsed_ms} ms"
# About 2 s of its own, plus the session's start-up (slow on a loaded machine).
(( elapsed_ms >= 2000 && elapsed_ms < 30000 )) || { echo "unexpected run time"; exit 1; }

out=$("$xsession" "$zinvo" --quit-after 5 --parse "yarın 9'da" "merhaba")
echo "$out"
[ "$(grep -c '  →  ' <<<"$out")" -eq 2 ] || { echo "expected two probe lines"; exit 1; }
grep -q "^merhaba  →  " <<<"$out"
