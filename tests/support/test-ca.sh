#!/usr/bin/env bash
# A throwaway certificate authority for tests, made with openssl:
#   test-ca.sh DIR NAME ADDRESS [DAYS]
# makes DIR/ca.pem (and its key) once, then DIR/NAME.pem and DIR/NAME.key for
# a server at ADDRESS (an IP address or a host name), valid for DAYS days
# (default 2; -1 gives one that has already expired).
set -euo pipefail
dir=$1 name=$2 address=$3 days=${4:-2}
mkdir -p "$dir"
cd "$dir"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)
if [[ ! -f ca.pem ]]; then
  openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 3 \
    -subj "/CN=Zinvo test authority" 2>/dev/null
fi
if [[ $address =~ ^[0-9.]+$ ]]; then san="IP:$address"; else san="DNS:$address"; fi
openssl req -new "${ec[@]}" -keyout "$name.key" -out "$name.csr" -subj "/CN=$address" 2>/dev/null
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >"$name.ext"
openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" \
  -days "$days" -extfile "$name.ext" 2>/dev/null
rm -f "$name.csr" "$name.ext"
