#!/usr/bin/env bash
# The Windows packer, run under Wine, packs the build's assets into the very
# bytes the build packed with the build machine's packer, refuses a bad input
# and an output that is an input with one line and no output file, and a
# shipped (i386) launcher passes its --check, and --check answers as the build
# machine's packer does on the launcher signed and changed after signing. What
# is no file (a device, a FIFO) is neither read, waited on nor replaced.
# Usage: windows_packer.sh BIN_DIR LESSON NOTICE NOTES i386|amd64 HOST_PACK
set -euo pipefail
bin=$1 lesson=$2 notice=$3 notes=$4 machine=$5 host_pack=$6
here=$(cd "$(dirname "$0")" && pwd)
out=$bin/launcher-windows-packer.exe
rm -f "$out"
# Wine takes a Linux path as a Windows one on drive Z:.
wine "$bin/launcher-pack.exe" --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" \
  --notice "Z:$notice" --notes "Z:$notes" --output "Z:$out"
cmp "$bin/launcher.exe" "$out"
rm -f "$out"

refused() {  # refused NAME ARGS...: exit 1, a line naming NAME as given, no output file
  local file=$1 errors
  shift
  if errors=$(timeout 60 wine "$bin/launcher-pack.exe" "$@" 2>&1 >/dev/null); then
    echo "packed: $*" >&2
    exit 1
  fi
  grep -F "$file: " <<<"$errors" >/dev/null || { echo "no line names $file: $errors" >&2; exit 1; }
  [[ ! -e $out ]] || { echo "$out was left behind" >&2; exit 1; }
}
refused "Z:$lesson" --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" \
  --notice "Z:$lesson" --notes "Z:$notes" --output "Z:$out"
ln -f "$notice" "$out.link"
refused "Z:$out.link" --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" \
  --notice "Z:$notice" --notes "Z:$notes" --output "Z:$out.link"
rm -f "$out.link"
refused NUL --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" --notice NUL --notes "Z:$notes" --output "Z:$out"
refused NUL --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" --notice "Z:$notice" --notes "Z:$notes" --output NUL
rm -f "$out.fifo"
mkfifo "$out.fifo"
refused "Z:$out.fifo" --check "Z:$out.fifo"
refused "Z:$out.fifo" --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" --notice "Z:$notice" --notes "Z:$notes" \
  --output "Z:$out.fifo"
[[ -p $out.fifo ]] || { echo "$out.fifo was replaced" >&2; exit 1; }
rm -f "$out.fifo"
if [[ $machine == i386 ]]; then
  wine "$bin/launcher-pack.exe" --check "Z:$bin/launcher.exe"
  signed=$bin/signed-launchers
  bash "$here/signed_launchers.sh" "$signed" "$bin/launcher.exe" "$lesson" >/dev/null
  # Each file and the exit status both packers must give.
  for case in launcher.exe:0 signed.exe:0 signed-sha1.exe:0 changed-byte.exe:1 cut.exe:1 appended.exe:1 past-end.exe:1; do
    file=$signed/${case%:*}
    linux_status=0 windows_status=0
    linux=$("$host_pack" --check "$file" 2>&1) || linux_status=$?
    windows=$(WINEDEBUG=-all wine "$bin/launcher-pack.exe" --check "Z:$file" 2>&1 | tr -d '\r' | sed "s|^Z:||") || windows_status=$?
    [[ $linux_status == "${case#*:}" ]] || { echo "$file: the Linux packer exits $linux_status: $linux" >&2; exit 1; }
    [[ $windows_status == "$linux_status" && $windows == "$linux" ]] ||
      { echo "$file: the packers differ:"$'\n'"$linux"$'\n'"$windows" >&2; exit 1; }
  done
  rm -rf "$signed"
fi
echo "the Windows packer gives the build's launcher, byte for byte"
