#!/usr/bin/env bash
# A signed release, with a throwaway self-signed certificate, from a copy of
# these sources: first unsigned, as a rebuilder runs it, then signed, then with
# signing that must fail. No timestamp, so nothing leaves the machine.
# Usage: signed_release.sh WORK_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: signed_release.sh WORK_DIR}
start=$(date +%s)

rm -rf "$work"
src=$work/src
mkdir -p "$src"
tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$src" -xf -
# Every temporary file of a run lands here, and none may stay: the password's least of all.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
nothing_left_in_tmp() {
  [[ -z $(ls -A "$TMPDIR") ]] || fail "$1 left temporary files: $(ls -A "$TMPDIR")"
}
# The kit's own packer, as a site checks a launcher.
check_launcher() {
  "$unsigned/launcher-pack" --check "$1" >/dev/null
}
verifies() {
  osslsigncode verify -CAfile "$LAUNCHER_SIGN_CAFILE" -in "$1" >"$work/verify.log" 2>&1
}
# Flips one byte in the middle of the lesson's block, found through the
# section table: the .lesson section starts with the lesson's block (marker,
# length, bytes).
flip_lesson_byte() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    data = f.read()
    coff = struct.unpack_from("<I", data, 0x3C)[0] + 4
    count, optional_size = struct.unpack_from("<H12xH", data, coff + 2)
    table = coff + 20 + optional_size
    for i in range(count):
        name, raw_pointer = struct.unpack_from("<8s12xI", data, table + 40 * i)
        if name.rstrip(b"\0") == b".lesson":
            length = struct.unpack_from("<I", data, raw_pointer + 4)[0]
            at = raw_pointer + 8 + length // 2
            f.seek(at)
            f.write(bytes([data[at] ^ 0xFF]))
            sys.exit(0)
sys.exit("no .lesson section")
PY
}

# The rebuilder's run: no signing setting at all.
env -u LAUNCHER_SIGN_PKCS12 -u LAUNCHER_SIGN_PASSWORD -u LAUNCHER_SIGN_TIMESTAMP_URL -u LAUNCHER_SIGN_CAFILE \
  "$src/scripts/release.sh"
unsigned=$work/unsigned
cp -r "$src/dist" "$unsigned"
[[ ! -e $unsigned/SHA256SUMS.unsigned ]] || fail "an unsigned release has SHA256SUMS.unsigned"

. "$root/tests/release/test_signer.sh"
make_test_signer "$work/signer"
watch_for_password "$work/watch"
PATH="$work/watch/bin:$PATH" "$src/scripts/release.sh"
dist=$src/dist
nothing_left_in_tmp "the signed release"
[[ ! -e $work/watch/saw-password ]] ||
  fail "the signed release handed the password to: $(sort -u "$work/watch/saw-password" | paste -sd,)"

verifies "$dist/launcher.exe" || { cat "$work/verify.log" >&2; fail "the signed launcher does not verify"; }
cmp -s "$dist/launcher.exe" "$unsigned/launcher.exe" && fail "the released launcher is not signed"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the signed kit"
cmp "$dist/SHA256SUMS.unsigned" "$unsigned/SHA256SUMS" ||
  fail "SHA256SUMS.unsigned differs from the unsigned release's SHA256SUMS"
check_launcher "$dist/launcher.exe" || fail "the signed launcher fails the release check"

stripped=$work/stripped/launcher.exe
mkdir -p "${stripped%/*}"
osslsigncode remove-signature -in "$dist/launcher.exe" -out "$stripped" >/dev/null
cmp "$stripped" "$unsigned/launcher.exe" || fail "without its signature the launcher is not the unsigned build"
(cd "${stripped%/*}" && sha256sum --quiet -c "$dist/SHA256SUMS.unsigned" --ignore-missing) ||
  fail "the stripped launcher does not match SHA256SUMS.unsigned"

tampered=$work/tampered.exe
cp "$dist/launcher.exe" "$tampered"
flip_lesson_byte "$tampered"
verifies "$tampered" && fail "a changed byte in the lesson's block still verifies"
grep -q "MISMATCH" "$work/verify.log" || { cat "$work/verify.log" >&2; fail "the changed byte failed for another reason"; }

# Signing that fails stops the release before dist/ is touched: each case is
# one setting changed from the good ones.
cases=(
  "a wrong password|LAUNCHER_SIGN_PASSWORD=not the password"
  "a certificate no trusted root vouches for|LAUNCHER_SIGN_CAFILE=/etc/ssl/certs/ca-certificates.crt"
  "a PKCS#12 file that is not there|LAUNCHER_SIGN_PKCS12=$work/signer/missing.p12"
  "a password but no PKCS#12 file|LAUNCHER_SIGN_PKCS12="
)
cp -r "$dist" "$work/signed"
for case in "${cases[@]}"; do
  what=${case%%|*}
  if env "${case#*|}" "$src/scripts/release.sh" >"$work/case.log" 2>&1; then
    fail "$what: the release went ahead"
  fi
  grep -q "dist/ is unchanged" "$work/case.log" || { cat "$work/case.log" >&2; fail "$what: no word on dist/"; }
  diff -r "$dist" "$work/signed" >/dev/null || fail "$what: dist/ changed"
  [[ -z $(compgen -G "$src/dist.next.*") ]] || fail "$what: a half-made kit stayed"
  nothing_left_in_tmp "$what"
done

((failures == 0)) || { echo "$failures failures" >&2; exit 1; }
echo "signed release checked in $(( $(date +%s) - start )) s:"
cat "$dist/SHA256SUMS"
