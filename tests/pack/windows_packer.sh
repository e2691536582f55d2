#!/usr/bin/env bash
# The Windows packer, run under Wine, packs the build's assets into the very
# bytes the build packed with the build machine's packer, refuses a bad input
# and an output that is an input with one line and no output file, and a
# shipped (i386) launcher passes its --check. It says what the build machine's
# packer says: the same --help, --version and --check --json, the same answer
# on the launcher signed and changed after signing, and it takes the stub from
# its own folder when --stub is left out. What is no file (a device, a FIFO)
# is neither read, waited on nor replaced.
# Usage: windows_packer.sh BIN_DIR LESSON NOTICE NOTES i386|amd64 LINUX_PACK
set -euo pipefail
bin=$1 lesson=$2 notice=$3 notes=$4 machine=$5 linux_pack=$6
here=$(cd "$(dirname "$0")" && pwd)
json_lines=$here/json_lines.py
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
    linux=$("$linux_pack" --check "$file" 2>&1) || linux_status=$?
    windows=$(WINEDEBUG=-all wine "$bin/launcher-pack.exe" --check "Z:$file" 2>&1 | tr -d '\r' | sed "s|^Z:||") || windows_status=$?
    [[ $linux_status == "${case#*:}" ]] || { echo "$file: the Linux packer exits $linux_status: $linux" >&2; exit 1; }
    [[ $windows_status == "$linux_status" && $windows == "$linux" ]] ||
      { echo "$file: the packers differ:"$'\n'"$linux"$'\n'"$windows" >&2; exit 1; }
  done
  rm -rf "$signed"
fi

fail() {
  echo "$*" >&2
  exit 1
}
# Windows' C runtime ends each line of text output with CR LF.
windows_pack() {
  wine "$@" | tr -d '\r'
}

help=$(windows_pack "$bin/launcher-pack.exe" --help)
[[ $help == "usage: launcher-pack --stub "* ]] || fail "--help gave: $help"

version=$(windows_pack "$bin/launcher-pack.exe" --version)
[[ $version == "launcher-pack "* && $version != *$'\n'* ]] || fail "--version gave: $version"
[[ $version == "$("$linux_pack" --version)" ]] || fail "the Linux packer's --version is not $version"

# Without --stub: the stub beside the packer, as in the release kit, or one
# line naming where it looked.
kit=$bin/windows-packer-kit
rm -rf "$kit"
mkdir "$kit"
cp "$bin/launcher-pack.exe" "$bin/launcher-stub.exe" "$kit/"
kit_on_z="Z:${kit//\//\\}"
said=$(windows_pack "$kit/launcher-pack.exe" --lesson "Z:$lesson" --notice "Z:$notice" --notes "Z:$notes" \
       --output "Z:$out")
cmp "$bin/launcher.exe" "$out"
[[ $said == "Z:$out: packed with the stub beside launcher-pack, $kit_on_z\\launcher-stub.exe" ]] ||
  fail "packing without --stub said: $said"
rm -f "$out" "$kit/launcher-stub.exe"
if errors=$(wine "$kit/launcher-pack.exe" --lesson "Z:$lesson" --notice "Z:$notice" --notes "Z:$notes" \
            --output "Z:$out" 2>&1 >/dev/null); then
  fail "packed without a stub beside the packer"
fi
errors=$(tr -d '\r' <<<"$errors")
[[ $errors == "$kit_on_z\\launcher-stub.exe: does not exist"* && $errors != *$'\n'* ]] ||
  fail "a missing stub beside the packer gave: $errors"
[[ ! -e $out ]] || fail "$out was left behind"
rm -rf "$kit"

# --check --json: one JSON document from each packer, with the same values
# but the file's name, and the same exit status; a launcher and a file that
# is none.
json=$bin/windows-packer-json
rm -rf "$json"
mkdir "$json"
for file in "$bin/launcher.exe" "$lesson"; do
  windows_status=0 linux_status=0
  wine "$bin/launcher-pack.exe" --check "Z:$file" --json >"$json/windows" || windows_status=$?
  "$linux_pack" --check "$file" --json >"$json/linux" || linux_status=$?
  ((windows_status == linux_status)) || fail "--check --json $file: exit $windows_status, on Linux $linux_status"
  python3 "$json_lines" "$json/windows" >"$json/windows.lines"
  python3 "$json_lines" "$json/linux" >"$json/linux.lines"
  grep -Fx "file=\"Z:$file\"" "$json/windows.lines" >/dev/null || fail "no file=Z:$file in $(cat "$json/windows")"
  diff <(grep -vE '^(faults\.[0-9]+\.)?file=' "$json/windows.lines") \
       <(grep -vE '^(faults\.[0-9]+\.)?file=' "$json/linux.lines") ||
    fail "--check --json $file: the packers differ"
done
grep -Fx 'every_fact_holds=false' "$json/windows.lines" >/dev/null || fail "the lesson passed --check"
rm -rf "$json"
echo "the Windows packer gives the build's launcher, byte for byte, and says what the Linux packer says"
