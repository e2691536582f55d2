#!/usr/bin/env bash
# Signs BIN_DIR/launcher.exe the way a release does, with a throwaway
# certificate, into BIN_DIR/launcher-signed.exe beside the end-to-end driver,
# which then takes the signed launcher through its lesson.
# Usage: sign_for_e2e.sh BIN_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:?usage: sign_for_e2e.sh BIN_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/tests/release/test_signer.sh"
make_test_signer "$work"
rm -f "$bin/launcher-signed.exe"
"$root/scripts/sign-launcher.sh" "$bin/launcher.exe" "$bin/launcher-signed.exe"
