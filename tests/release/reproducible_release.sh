#!/usr/bin/env bash
# Runs the release command from two copies of these sources, in folders of
# different names and depths, at different times, the second time with another
# SOURCE_DATE_EPOCH, time zone and umask, and requires the same kit byte for
# byte, every file of dist/: it carries no path and no time of any kind.
# The release command itself stops unless the launcher has every fact a
# shipped one must have. Usage: reproducible_release.sh WORK_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: reproducible_release.sh WORK_DIR}
start=$(date +%s)
# Signing is the one step that does not repeat; these are the rebuilds a reader makes.
unset LAUNCHER_SIGN_PKCS12 LAUNCHER_SIGN_PASSWORD LAUNCHER_SIGN_TIMESTAMP_URL LAUNCHER_SIGN_CAFILE

rm -rf "$work"
first=$work/one/src
second=$work/two/a/deeper/folder/src
for copy in "$first" "$second"; do
  mkdir -p "$copy"
  tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -
done

"$first/scripts/release.sh"
(umask 077 && SOURCE_DATE_EPOCH=1 TZ=Asia/Shanghai "$second/scripts/release.sh")

diff <(ls "$first/dist") <(ls "$second/dist") || { echo "the two kits hold different files" >&2; exit 1; }
differ=0
for file in "$first"/dist/*; do
  name=${file##*/}
  if ! cmp "$file" "$second/dist/$name"; then
    echo "$name differs between the two builds; where (cmp -l: 1-based offset, then the two bytes in octal):" >&2
    cmp -l "$file" "$second/dist/$name" | head -n 20 >&2 || true
    differ=1
  fi
done
((differ == 0)) || exit 1
echo "two builds, one kit, in $(( $(date +%s) - start )) s:"
cat "$first/dist/SHA256SUMS"
