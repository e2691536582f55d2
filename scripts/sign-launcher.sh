#!/usr/bin/env bash
# Signs a launcher with the site's code-signing certificate (Authenticode,
# SHA-256, osslsigncode) and verifies the signature before OUT appears.
#
#   LAUNCHER_SIGN_PKCS12=FILE LAUNCHER_SIGN_PASSWORD=... scripts/sign-launcher.sh IN.exe OUT.exe
#   scripts/sign-launcher.sh --check-settings
#
# Settings, from the environment:
#   LAUNCHER_SIGN_PKCS12         the certificate and its key, PKCS#12 (.p12, .pfx)
#   LAUNCHER_SIGN_PASSWORD       the PKCS#12 file's password
#   LAUNCHER_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping server; without
#                                it nothing here touches the network
#   LAUNCHER_SIGN_CAFILE         optional: the root certificates (PEM) the signature
#                                and its timestamp must lead to; by default the
#                                system's (/etc/ssl/certs/ca-certificates.crt)
# --check-settings only checks these and exits: the release command calls it
# before its build, so a mistyped path does not cost a build. On any failure
# OUT is not written and the script exits 1 with the problem on stderr.
set -euo pipefail
# The password stays in this shell: no program started here inherits it, and
# it reaches osslsigncode through a pipe, never a file or a command line.
password=${LAUNCHER_SIGN_PASSWORD-}
password_given=${LAUNCHER_SIGN_PASSWORD+set}
unset LAUNCHER_SIGN_PASSWORD

fail() {
  echo "sign-launcher.sh: $*" >&2
  exit 1
}

check_settings() {
  [[ -n ${LAUNCHER_SIGN_PKCS12-} ]] ||
    fail "LAUNCHER_SIGN_PKCS12 is not set: name the PKCS#12 file with the certificate and key"
  [[ -f $LAUNCHER_SIGN_PKCS12 && -r $LAUNCHER_SIGN_PKCS12 ]] ||
    fail "$LAUNCHER_SIGN_PKCS12: no such readable file (LAUNCHER_SIGN_PKCS12)"
  [[ -n $password_given ]] ||
    fail "LAUNCHER_SIGN_PASSWORD is not set: give the password of $LAUNCHER_SIGN_PKCS12"
  if [[ -n ${LAUNCHER_SIGN_CAFILE-} && ! ( -f $LAUNCHER_SIGN_CAFILE && -r $LAUNCHER_SIGN_CAFILE ) ]]; then
    fail "$LAUNCHER_SIGN_CAFILE: no such readable file (LAUNCHER_SIGN_CAFILE)"
  fi
  command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (scripts/install-deps.sh installs it)"
}

if [[ $# == 1 && $1 == --check-settings ]]; then
  check_settings
  exit 0
fi
[[ $# == 2 ]] || { echo "usage: sign-launcher.sh IN.exe OUT.exe | --check-settings" >&2; exit 2; }
in=$1
out=$2
check_settings
[[ -f $in ]] || fail "$in: no such file"
# A name starting with '-' would reach mktemp and osslsigncode as an option.
[[ $out != -* ]] || fail "$out: the output's name starts with '-'; write it as ./$out"
[[ ! -d $out ]] || fail "$out: is a directory; name the signed file to write"

# osslsigncode writes only new files, and OUT appears only once it verifies.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signed=$(mktemp "$out.signing.XXXXXX")
trap 'rm -rf "$work" "$signed"' EXIT
rm -f "$signed"

timestamp=()
if [[ -n ${LAUNCHER_SIGN_TIMESTAMP_URL-} ]]; then
  timestamp=(-ts "$LAUNCHER_SIGN_TIMESTAMP_URL")
fi
# printf is the shell's own, so the password is on no command line either.
osslsigncode sign -pkcs12 "$LAUNCHER_SIGN_PKCS12" -readpass <(printf '%s' "$password") -h sha256 \
  "${timestamp[@]}" -in "$in" -out "$signed" >"$work/sign.log" 2>&1 ||
  { cat "$work/sign.log" >&2; fail "$in: signing with $LAUNCHER_SIGN_PKCS12 failed (output above)"; }

trust=()
if [[ -n ${LAUNCHER_SIGN_CAFILE-} ]]; then
  trust=(-CAfile "$LAUNCHER_SIGN_CAFILE" -TSA-CAfile "$LAUNCHER_SIGN_CAFILE")
fi
# osslsigncode 2.9 fetches the certificate's revocation list while verifying
# unless told not to; Debian 12's 2.5 neither does nor knows the option. Either
# way the check here is offline: the signature covers every byte it should and
# leads to a trusted root.
if osslsigncode --help 2>&1 | grep -q -- -ignore-crl; then
  trust+=(-ignore-crl)
fi
osslsigncode verify "${trust[@]}" -in "$signed" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log" >&2; fail "$in: the signature made with $LAUNCHER_SIGN_PKCS12 does not verify (output above)"; }
# A timestamp that does not verify only makes osslsigncode fall back to the
# current time, where Windows would treat the signature as not timestamped.
if ((${#timestamp[@]})) && ! grep -q "Timestamp Server Signature verification: ok" "$work/verify.log"; then
  cat "$work/verify.log" >&2
  fail "$in: the timestamp from $LAUNCHER_SIGN_TIMESTAMP_URL does not verify (output above)"
fi

chmod 644 "$signed"
mv -f "$signed" "$out"
