#!/usr/bin/env bash
# Fails when the fault driver holds a test that has no ctest entry of its own,
# or an entry names a test the driver does not have: the entries are found by
# a pattern over the source (CMakeLists.txt), which a test written another way
# slips past, and a test without an entry never runs.
# Usage: registered_faults.sh EMULATOR FAULT_DRIVER ORDER_FILE
set -euo pipefail
emulator=$1 driver=$2 order=$3
listed=$("$emulator" "$driver" --gtest_list_tests | tr -d '\r' |
  awk '/^[^ ]/ { suite = $1 } /^  [^ ]/ { print suite $1 }' | sort)
registered=$(sed -n 's/^\(.\+\)$/Fault.\1/p' "$order" | sort)
if [[ $listed != "$registered" ]]; then
  echo "tests/faults/fault_test.cpp: the driver's tests and the ctest entries differ" \
    "(< only in the driver, > only an entry); write each test as TEST_F(Fault, Name) on one line:" >&2
  diff <(echo "$listed") <(echo "$registered") >&2 || true
  exit 1
fi
echo "$(wc -l <<<"$listed") fault tests, each with its ctest entry"
