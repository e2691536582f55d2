#!/usr/bin/env bash
# Runs one test of the fault suite in a Wine prefix, X display and network and
# mount namespaces of its own (scripts/in-wine.sh), after making the faults
# that only Linux can make; the test makes the others itself and checks that
# its fault is there. Everything, mounts included, ends with the run, and the
# prefix (half a gigabyte) is deleted after a pass; a failure keeps it to look
# at. The result goes to RESULTS/NAME.xml.
# Usage: run_fault.sh BIN_FOLDER RESULTS_FOLDER NAME
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${1-} != --inside ]]; then
  bin=$(cd "$1" && pwd)
  mkdir -p "$2"
  results=$(cd "$2" && pwd)
  rm -f "$results/$3.xml"
  status=0
  "$here/../../scripts/in-wine.sh" "$results/$3" "$0" --inside "$bin" "$results" "$3" || status=$?
  if ((status == 0)); then
    rm -rf "${results:?}/$3"
  else
    echo "run_fault.sh: $3 failed; its prefix stays in $results/$3" >&2
  fi
  exit "$status"
fi
bin=$2 results=$3 name=$4

# The recording http handler, and C:\hosttest\users-files with the user's file.
bash "$here/../win32/prepare_host_test_drive.sh" "$bin"
program_files="$WINEPREFIX/drive_c/Program Files"
case $name in
  WorkingFolderUnderAReadOnlyParent)
    # Read-only for root too, which plain permissions are not.
    mount --bind "$program_files" "$program_files"
    mount -o remount,bind,ro "$program_files" ;;
  DiskFillsDuringTheLessonWrite)
    mkdir -p "$program_files/zorvalin"
    mount -t tmpfs -o size=4m tmpfs "$program_files/zorvalin" ;;
  DirectoryLinkInsideTheWorkingFolder)
    mkdir -p "$program_files/zorvalin"
    ln -s ../../hosttest/users-files "$program_files/zorvalin/outside" ;;
  BrowserControlMissing)
    # Wine reads it only from the environment of the wine command.
    export WINEDLLOVERRIDES=ieframe=d ;;
esac
wine "$bin/fault_driver.exe" --gtest_filter="Fault.$name" \
  --gtest_output="xml:Z:${results//\//\\}\\$name.xml"
