#!/usr/bin/env bash
# Fuzzes the packer's readers for a bounded time and fails on any finding (a
# crash, a sanitizer's report, a leak, a hang, a broken promise of the packer).
# Builds the fuzzer with clang in DIR/build, writes the seeds with the native
# build's seed writer, grows DIR/corpus (kept from run to run) and leaves each
# finding in DIR/findings.
# usage: run_fuzz.sh DIR WRITE_SEEDS     FUZZ_SECONDS=60 by default
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
write_seeds=$2
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)

[[ -f $dir/build/CMakeCache.txt ]] || cmake -S "$here" -B "$dir/build" -G Ninja -DCMAKE_CXX_COMPILER=clang++
cmake --build "$dir/build" --target pack_fuzzer
# Launchers signed as a site signs them, with a throwaway certificate, for
# their signatures.
"$write_seeds" --unsigned "$dir/signed"
bash "$here/../pack/signed_launchers.sh" "$dir/signed" "$dir/signed/launcher.exe" "$dir/signed/lesson.exe" >/dev/null
"$write_seeds" "$dir/seeds" "$dir/signed"
mkdir -p "$dir/corpus" "$dir/findings"
touch "$dir/run-start"

fuzzer=$dir/build/pack_fuzzer
status=0
# The limits an input must keep: a second and 256 MB each, where a walk that
# grew as the square of a file's entries once took seconds and gigabytes.
# AddressSanitizer holds freed memory back (256 MB by default) to catch late
# uses; a smaller hold keeps the limit on the packer's own memory.
ASAN_OPTIONS=quarantine_size_mb=32 UBSAN_OPTIONS=print_stacktrace=1 "$fuzzer" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=256 \
  -dict="$here/pack.dict" -artifact_prefix="$dir/findings/" -print_final_stats=1 \
  "$dir/corpus" "$dir/seeds" || status=$?
if ((status != 0)); then
  echo "the fuzzer found a fault (exit $status); to run it again on what it found:" >&2
  find "$dir/findings" -type f -newer "$dir/run-start" -printf "  $fuzzer %p\n" >&2
  exit 1
fi
