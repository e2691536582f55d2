#!/usr/bin/env bash
# Builds the launcher, its floors and the NSIS peer, and runs the bench under
# Wine (its own prefix, display and network namespace with only loopback up),
# printing a table of medians, lower quartiles, ranges and per-round ratios;
# then packing a lesson on this machine (bench/pack_bench.py, 30 rounds).
# Usage: bench/run.sh [ROUNDS [SECONDS]]  (80 rounds, stopping after 450 s)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
build=$(bash -c '. scripts/wine-session.sh; wine_session_arch')  # see the README
cmake --preset "$build" -DLAUNCHER_BENCH=ON >/dev/null
nice cmake --build --preset "$build" --target launcher_bench
scripts/in-wine.sh "build/$build/bench" wine "build/$build/bin/launcher_bench.exe" "${1:-80}" "${2:-450}"
python3 bench/pack_bench.py "build/$build" 30
