#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root. Idempotent:
# it does nothing when every package is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  libgtest-dev googletest
  wine wine32:i386 wine64
  xvfb xauth locales fonts-wqy-zenhei fonts-wine
  iproute2 util-linux
  nsis osslsigncode openssl
  clang libclang-rt-14-dev
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  missing=("${packages[@]}")
else
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
fi

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes its ANSI code page from the locale: zh_CN.UTF-8 gives code page
# 936, the launcher's own; the tests also show its window under zh_TW.UTF-8
# (950) and en_US.UTF-8 (1252).
generate=false
for name in zh_CN zh_TW en_US; do
  locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8\$" && continue
  sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$name.UTF-8 UTF-8" /etc/locale.gen || echo "$name.UTF-8 UTF-8" >> /etc/locale.gen
  generate=true
done
if $generate; then locale-gen; fi
