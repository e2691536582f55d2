#!/usr/bin/env bash
# Runs the window's Unicode checks in a Wine session of one locale, and so of
# one ANSI code page (scripts/wine-session.sh): the launcher's texts read from
# outside (unicode_driver), the notes button's font read in-process
# (win32_tests), and the fatal error box with the browser control disabled.
# Each run has a session, prefix and X display of its own (scripts/in-wine.sh).
# Usage: run_in_locale.sh SESSION_DIR LOCALE CODE_PAGE UNICODE_DRIVER WIN32_TESTS
set -euo pipefail
if [[ ${1-} != --inside ]]; then
  WINE_SESSION_LOCALE=$2 exec "$(dirname "$0")/../../scripts/in-wine.sh" "$1" "$0" --inside "$@"
fi
code_page=$4 driver=$5 win32_tests=$6
export E2E_CODE_PAGE=$code_page
status=0
wine "$driver" --gtest_filter='UnicodeTexts.*' || status=1
wine "$win32_tests" --gtest_filter='InProcessWindow.*Unicode*' || status=1
# Wine reads the override only from the environment of the wine command.
WINEDLLOVERRIDES=ieframe=d wine "$driver" --gtest_filter='FatalBox.*' || status=1
exit "$status"
