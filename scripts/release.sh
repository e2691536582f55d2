#!/usr/bin/env bash
# Builds what a site ships, checks the facts every shipped launcher must have
# (launcher-pack --check), and only then replaces dist/ with the site's kit and
# its SHA256SUMS, signed when the LAUNCHER_SIGN_* settings are given. Usage, as
# root on Debian 12 (see the README):
#
#   [LAUNCHER_SIGN_PKCS12=FILE LAUNCHER_SIGN_PASSWORD=...] \
#     scripts/release.sh [-DLAUNCHER_TUTORIAL_IMAGE=... -DLAUNCHER_SITE_HOST=... ...]
#
# The -D settings go to the configure step. Each run configures afresh, so no
# setting of an earlier run lingers in the cache. The signing settings are
# those of scripts/sign-launcher.sh.
set -euo pipefail
# The signing password leaves the environment before anything runs: apt, cmake
# and the compilers never see it, and only sign-launcher.sh is handed it.
sign_password=${LAUNCHER_SIGN_PASSWORD-}
sign_password_given=${LAUNCHER_SIGN_PASSWORD+set}
unset LAUNCHER_SIGN_PASSWORD
sign_launcher() {
  if [[ -n $sign_password_given ]]; then
    LAUNCHER_SIGN_PASSWORD=$sign_password scripts/sign-launcher.sh "$@"
  else
    scripts/sign-launcher.sh "$@"
  fi
}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

stop() {
  echo "release.sh: stopped, $*; dist/ is unchanged" >&2
  exit 1
}

scripts/install-deps.sh

# Any signing setting means the site wants a signed release: one that is
# missing or wrong stops the run here, before the build, never an unsigned kit.
signing=
if [[ -n ${LAUNCHER_SIGN_PKCS12-}$sign_password_given${LAUNCHER_SIGN_TIMESTAMP_URL-}${LAUNCHER_SIGN_CAFILE-} ]]; then
  sign_launcher --check-settings || stop "the signing settings above are wrong"
  signing=yes
fi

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
cmake --build "$build" --target launcher launcher-pack
# The packer the build packed with, built by the host's compiler.
native_pack=$build/host-pack/bin/launcher-pack

# It runs on a fresh Debian 12: it needs no library beyond the C and C++
# runtimes every Debian 12 has (libc6, libstdc++6, libgcc-s1; apt needs them).
foreign=$(objdump -p "$native_pack" | awk '$1 == "NEEDED" { print $2 }' |
          grep -vxE 'libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1' || true)
[[ -z $foreign ]] || stop "$native_pack needs $(echo $foreign), which a fresh Debian 12 may lack"

# The one check of a launcher's facts, before and after signing.
check_launcher() {
  "$native_pack" --check "$1"
}
check_launcher "$build/bin/launcher.exe" || stop "the launcher above is not fit to ship"

# The site's kit: each file's name in dist/ and where the build leaves it.
declare -A kit=(
  [launcher.exe]=$build/bin/launcher.exe
  [launcher-stub.exe]=$build/bin/launcher-stub.exe
  [launcher-pack.exe]=$build/bin/launcher-pack.exe
  [launcher-pack]=$native_pack
)
mapfile -t names < <(printf '%s\n' "${!kit[@]}" | LC_ALL=C sort)

# dist/ is replaced whole or not at all.
next=$(mktemp -d "$root/dist.next.XXXXXX")
trap 'rm -rf "$next"' EXIT
for name in "${names[@]}"; do
  cp "${kit[$name]}" "$next/$name"
done
(cd "$next" && sha256sum -- "${names[@]}" >SHA256SUMS)
if [[ -n $signing ]]; then
  # A rebuild gives the unsigned launcher, so the hashes before signing are
  # published too: the same file an unsigned run of the same build writes.
  mv "$next/SHA256SUMS" "$next/SHA256SUMS.unsigned"
  sign_launcher "$build/bin/launcher.exe" "$next/launcher.exe" ||
    stop "the launcher could not be signed"
  check_launcher "$next/launcher.exe" || stop "the signed launcher above is not fit to ship"
  (cd "$next" && sha256sum -- "${names[@]}" >SHA256SUMS)
fi
chmod -R a+rX "$next"
rm -rf dist
mv "$next" dist
echo "release: $root/dist"
cat dist/SHA256SUMS
if [[ -n $signing ]]; then
  echo "before signing (what a rebuild gives, SHA256SUMS.unsigned):"
  cat dist/SHA256SUMS.unsigned
fi
# A rebuild gives the same bytes only with the same toolchain: publish these too.
echo "built with:"
dpkg-query -W g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
