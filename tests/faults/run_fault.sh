#!/usr/bin/env bash
# How ctest reaches the fault driver (its CROSSCOMPILING_EMULATOR, so
# gtest_discover_tests both lists and runs the tests through here).
# A listing runs the driver in the current Wine session and keeps the names, in
# the order of the source, in RESULTS/order.txt: the order of the README's
# table (fault_table.py).
# A test runs in a Wine prefix, X display and network and mount namespaces of
# its own (scripts/in-wine.sh), after making the faults that only Linux can
# make; the test makes the others itself and checks that its fault is there.
# Everything, mounts included, ends with the run, and the prefix (half a
# gigabyte) is deleted after a pass; a failure keeps it to look at. The result
# goes to RESULTS/NAME.xml.
# Usage: run_fault.sh RESULTS_FOLDER FAULT_DRIVER --gtest_list_tests
#        run_fault.sh RESULTS_FOLDER FAULT_DRIVER --gtest_filter=NAME [GTEST_ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${1-} != --inside ]]; then
  mkdir -p "$1"
  results=$(cd "$1" && pwd)
  driver=$2
  shift 2
  if [[ " $* " == *" --gtest_list_tests "* ]]; then
    # The driver's lines end in CR LF, as any console program's under Wine.
    listing=$(wine "$driver" "$@" | tr -d '\r')
    awk '/^[^ ]/ { suite = $1 } /^  [^ ]/ { print suite $1 }' <<<"$listing" >"$results/order.txt"
    echo "$listing"
    exit 0
  fi
  name=""
  for argument; do
    if [[ $argument == --gtest_filter=* ]]; then name=${argument#--gtest_filter=}; fi
  done
  [[ -n $name ]] || { echo "run_fault.sh: name one test with --gtest_filter" >&2; exit 2; }
  rm -f "$results/$name.xml"
  status=0
  "$here/../../scripts/in-wine.sh" "$results/$name" "$0" --inside "$results" "$name" "$driver" "$@" || status=$?
  if ((status == 0)); then
    rm -rf "${results:?}/$name"
  else
    echo "run_fault.sh: $name failed; its prefix stays in $results/$name" >&2
  fi
  exit "$status"
fi
results=$2 name=$3 driver=$4
shift 4

# The recording http handler, and C:\hosttest\users-files with the user's file.
bash "$here/../win32/prepare_host_test_drive.sh" "$(dirname "$driver")"
program_files="$WINEPREFIX/drive_c/Program Files"
case ${name#Fault.} in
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
  NotepadPlantedBesideTheLauncher)
    # Wine's shell finds a bare notepad.exe in these folders before the
    # current directory; without it, the current directory is next.
    for folder in windows windows/system32 windows/syswow64; do
      if [[ -e $WINEPREFIX/drive_c/$folder/notepad.exe ]]; then
        mv "$WINEPREFIX/drive_c/$folder/notepad.exe" "$WINEPREFIX/drive_c/$folder/notepad.exe.moved"
      fi
    done ;;
  BrowserControlMissing)
    # Wine reads it only from the environment of the wine command.
    export WINEDLLOVERRIDES=ieframe=d ;;
esac
wine "$driver" "$@" --gtest_output="xml:Z:${results//\//\\}\\$name.xml"
