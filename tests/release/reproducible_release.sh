#!/usr/bin/env bash
# Runs the release command from two copies of these sources, in folders of
# different names and depths, at different times, the second time with another
# SOURCE_DATE_EPOCH, time zone and umask, and requires the same launcher byte
# for byte: it carries no path and no time of any kind.
# The release command itself stops unless the launcher has every fact a
# shipped one must have. Usage: reproducible_release.sh WORK_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: reproducible_release.sh WORK_DIR}
start=$(date +%s)

rm -rf "$work"
first=$work/one/src
second=$work/two/a/deeper/folder/src
for copy in "$first" "$second"; do
  mkdir -p "$copy"
  tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -
done

"$first/scripts/release.sh"
(umask 077 && SOURCE_DATE_EPOCH=1 TZ=Asia/Shanghai "$second/scripts/release.sh")

if ! cmp "$first/dist/launcher.exe" "$second/dist/launcher.exe"; then
  echo "the two launchers differ; where (cmp -l: 1-based offset, then the two bytes in octal):" >&2
  cmp -l "$first/dist/launcher.exe" "$second/dist/launcher.exe" | head -n 20 >&2 || true
  exit 1
fi
cmp "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"
echo "two builds, one launcher, in $(( $(date +%s) - start )) s: $(cat "$first/dist/SHA256SUMS")"
