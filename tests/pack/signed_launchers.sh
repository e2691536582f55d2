#!/usr/bin/env bash
# Signs a launcher and a lesson with a throwaway certificate, as a site signs
# them (scripts/sign-launcher.sh), and writes into DIR the signed files and
# the ways a signed launcher goes wrong afterwards, for --check to tell apart:
#   launcher.exe      the launcher, unsigned
#   signed.exe        signed (SHA-256)
#   signed-sha1.exe   signed with a SHA-1 digest
#   changed-byte.exe  signed, then one byte in the middle of the lesson changed
#   cut.exe           signed, then cut in the middle of its signature
#   appended.exe      signed, then bytes appended after the signature
#   past-end.exe      signed, then its certificate table pointed past the end
#   signed-lesson.exe LESSON, signed
# Usage: signed_launchers.sh DIR LAUNCHER LESSON
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:?usage: signed_launchers.sh DIR LAUNCHER LESSON}
launcher=${2:?usage: signed_launchers.sh DIR LAUNCHER LESSON}
lesson=${3:?usage: signed_launchers.sh DIR LAUNCHER LESSON}
mkdir -p "$dir"
[[ $launcher -ef $dir/launcher.exe ]] || cp "$launcher" "$dir/launcher.exe"
rm -f "$dir"/{signed,signed-sha1,changed-byte,cut,appended,past-end,signed-lesson}.exe

. "$root/tests/release/test_signer.sh"
make_test_signer "$dir/signer" 2>/dev/null
"$root/scripts/sign-launcher.sh" "$dir/launcher.exe" "$dir/signed.exe"
"$root/scripts/sign-launcher.sh" "$lesson" "$dir/signed-lesson.exe"
osslsigncode sign -pkcs12 "$LAUNCHER_SIGN_PKCS12" -readpass <(printf '%s' "$LAUNCHER_SIGN_PASSWORD") -h sha1 \
  -in "$dir/launcher.exe" -out "$dir/signed-sha1.exe" >/dev/null

python3 - "$dir" <<'PY'
import struct, sys
dir = sys.argv[1]
with open(f"{dir}/signed.exe", "rb") as f:
    signed = f.read()
coff = struct.unpack_from("<I", signed, 0x3C)[0] + 4
count, optional_size = struct.unpack_from("<H12xH", signed, coff + 2)
optional = coff + 20
entry = optional + 96 + 8 * 4  # PE32: the certificate table's directory entry
table, size = struct.unpack_from("<II", signed, entry)
assert table + size == len(signed), "the signature does not end the file"

def write(name, data):
    with open(f"{dir}/{name}", "wb") as f:
        f.write(data)

# The .lesson section starts with the lesson's block: marker, length, bytes.
changed = bytearray(signed)
for i in range(count):
    name, raw_pointer = struct.unpack_from("<8s12xI", signed, optional + optional_size + 40 * i)
    if name.rstrip(b"\0") == b".lesson":
        length = struct.unpack_from("<I", signed, raw_pointer + 4)[0]
        changed[raw_pointer + 8 + length // 2] ^= 0xFF
write("changed-byte.exe", changed)
write("cut.exe", signed[: table + size // 2])
write("appended.exe", signed + b"appended")
past_end = bytearray(signed)
struct.pack_into("<I", past_end, entry, len(signed) + 0x1000)
write("past-end.exe", past_end)
PY
