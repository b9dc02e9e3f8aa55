#!/usr/bin/env bash
# The time-parser and smart-input probes print one exact line per argument,
# and "--help" its usage, and exit with status 0, with no display to connect to.
set -euo pipefail
zinvo=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data TZ=Europe/Istanbul
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES

expect() {
  local expected=$1 actual=$2
  if [ "$expected" != "$actual" ]; then
    echo "expected:"; echo "$expected"; echo "got:"; echo "$actual"; exit 1
  fi
}

out=$(LANG=tr_TR.UTF-8 "$zinvo" --parse "yarın 9'da doktor" "toplantı" "her gün 8'de ilaç")
expect "yarın 9'da doktor  →  Yarın 09:00  |  Doktor
toplantı  →  anlaşılmadı
her gün 8'de ilaç  →  Her gün 08:00  |  İlaç" "$out"

out=$(LANG=tr_TR.UTF-8 "$zinvo" --guess "yarın 9'da doktor" "süt bitti" "Ekmek alır mısın?" "her gün 8'de ilaç" " ")
expect "yarın 9'da doktor  →  ⏰ Hatırlat  |  ⏰ Yarın 09:00 · “Doktor”
süt bitti  →  🛒 Liste  |  🛒 Ortak listeye eklenir (ona da görünür)
Ekmek alır mısın?  →  💌 Ona  |  💌 Ona not olarak gider
her gün 8'de ilaç  →  ⏰ Hatırlat  |  🔁 Her gün 08:00 · “İlaç”
   →  💌 Ona  |  Ne yazarsan yaz; ne olduğunu ben anlarım. Enter: gönder · Tab: değiştir" "$out"

# Labels follow the language; the smart input's own texts stay as they are.
out=$(LANG=en_US.UTF-8 "$zinvo" --parse "toplantı" --guess "süt")
expect "toplantı  →  not understood
--guess  →  not understood
süt  →  not understood" "$out"
out=$(LANG=en_US.UTF-8 "$zinvo" --guess "yarın 9'da doktor")
expect "yarın 9'da doktor  →  ⏰ Hatırlat  |  ⏰ Tomorrow 09:00 · “Doktor”" "$out"
# "--help" prints the launch arguments and ends, without a display.
out=$(timeout 10 "$zinvo" --help --scene heart)
case $out in
  "Usage: zinvo"*--quit-after*--scene*) ;;
  *) echo "--help printed:"; echo "$out"; exit 1 ;;
esac
# A run that only prints leaves nothing behind: no settings file, no folders.
left=$(find "$home" -mindepth 1)
[ -z "$left" ] || { echo "the probes left files behind:"; echo "$left"; exit 1; }
echo "probe lines as expected"
