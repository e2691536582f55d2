#!/usr/bin/env bash
# The Windows packer, run under Wine, packs the build's assets into the very
# bytes the build packed with the build machine's packer, and a shipped (i386)
# launcher passes its --check.
# Usage: windows_packer.sh BIN_DIR LESSON NOTICE NOTES i386|amd64
set -euo pipefail
bin=$1 lesson=$2 notice=$3 notes=$4 machine=$5
out=$bin/launcher-windows-packer.exe
rm -f "$out"
# Wine takes a Linux path as a Windows one on drive Z:.
wine "$bin/launcher-pack.exe" --stub "Z:$bin/launcher-stub.exe" --lesson "Z:$lesson" \
  --notice "Z:$notice" --notes "Z:$notes" --output "Z:$out"
cmp "$bin/launcher.exe" "$out"
rm -f "$out"
if [[ $machine == i386 ]]; then
  wine "$bin/launcher-pack.exe" --check "Z:$bin/launcher.exe"
fi
echo "the Windows packer gives the build's launcher, byte for byte"
