#!/usr/bin/env bash
# Builds the launcher a site ships, checks the facts every shipped launcher
# must have (launcher-pack --check), and only then writes dist/launcher.exe
# and dist/SHA256SUMS. Usage, as root on Debian 12 (see the README):
#
#   scripts/release.sh [-DLAUNCHER_TUTORIAL_IMAGE=... -DLAUNCHER_SITE_HOST=... ...]
#
# The -D settings go to the configure step. Each run configures afresh, so no
# setting of an earlier run lingers in the cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

# The launcher holds no time at all, so its bytes do not depend on this. It is
# pinned for the tools that would otherwise read the clock: GNU ld puts it in
# the PE time stamp when not told --no-insert-timestamp, GCC in __DATE__ and
# __TIME__ (which -Werror=date-time keeps out of our sources).
if [[ -z ${SOURCE_DATE_EPOCH-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

build=build/release
cmake --preset win32 -B "$build" --fresh -DBUILD_TESTING=OFF "$@"
cmake --build "$build" --target launcher

if ! "$build/host-pack/bin/launcher-pack" --check "$build/bin/launcher.exe"; then
  echo "release.sh: stopped, the launcher above is not fit to ship; dist/ is unchanged" >&2
  exit 1
fi

# dist/ is replaced whole or not at all.
next=$(mktemp -d "$root/dist.next.XXXXXX")
trap 'rm -rf "$next"' EXIT
cp "$build/bin/launcher.exe" "$next/launcher.exe"
(cd "$next" && sha256sum launcher.exe >SHA256SUMS)
chmod 755 "$next"
rm -rf dist
mv "$next" dist
echo "release: $root/dist"
cat dist/SHA256SUMS
# A rebuild gives the same bytes only with the same toolchain: publish these too.
echo "built with:"
dpkg-query -W g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
