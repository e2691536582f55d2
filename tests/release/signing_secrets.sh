#!/usr/bin/env bash
# What signing leaves behind, with a throwaway certificate: the password in no
# file and in no program's environment, even when the signing script is killed
# outright while osslsigncode signs; and no output where OUT is a directory or
# a name osslsigncode would take for an option.
# Usage: signing_secrets.sh WORK_DIR PE_FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: signing_secrets.sh WORK_DIR PE_FILE}
program=$(realpath "${2:?usage: signing_secrets.sh WORK_DIR PE_FILE}")
rm -rf "$work"
mkdir -p "$work/out"
work=$(cd "$work" && pwd)
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

. "$root/tests/release/test_signer.sh"
make_test_signer "$work/signer"
watch_for_password "$work/watch"
sign() {
  PATH="$work/watch/bin:$PATH" "$root/scripts/sign-launcher.sh" "$@"
}
# Wherever signing may write: the temporary folder, the output's folder.
password_on_disk() {
  grep -rlF -- "$LAUNCHER_SIGN_PASSWORD" "$TMPDIR" "$work/out" || true
}

sign "$program" "$work/out/signed.exe" || fail "signing failed"
osslsigncode verify -CAfile "$LAUNCHER_SIGN_CAFILE" -in "$work/out/signed.exe" >/dev/null || fail "no signed file that verifies"

KILL_SIGNING_AT_SIGN=1 sign "$program" "$work/out/killed.exe" && fail "signing went on after it was killed"
[[ -z $(password_on_disk) ]] || fail "killed while signing, it left the password in $(password_on_disk)"
[[ ! -e $work/watch/saw-password ]] || fail "the password reached: $(sort -u "$work/watch/saw-password" | paste -sd,)"

# Each case: what OUT is, and the name the refusal's line starts with.
mkdir "$work/out/folder"
rm -rf "${TMPDIR:?}"/*
cases=("$work/out/folder|$work/out/folder" "-signed.exe|-signed.exe" "--help|--help")
for case in "${cases[@]}"; do
  out=${case%%|*}
  before=$(cd "$work/out" && find . | sort)
  if (cd "$work/out" && sign "$program" "$out") 2>"$work/refused.log"; then
    fail "$out: signed into it"
  fi
  grep -qF "sign-launcher.sh: ${case#*|}: " "$work/refused.log" ||
    fail "$out: no line naming it: $(cat "$work/refused.log")"
  [[ $(cd "$work/out" && find . | sort) == "$before" ]] || fail "$out: the output's folder changed"
  [[ -z $(ls -A "$TMPDIR") ]] || fail "$out: temporary files left: $(ls -A "$TMPDIR")"
done

((failures == 0)) || { echo "$failures failures" >&2; exit 1; }
echo "signing leaves no password behind and refuses an output it cannot mean"
