#!/usr/bin/env bash
# Installs what the build and the tests need, then configures and builds. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  emscripten nodejs npm
  chromium fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji
  xvfb xauth dbus-tests
  libwebkit2gtk-4.1-dev libepoxy-dev libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev
  libbrotli-dev libzip-dev libwebp-dev libpng-dev libmeshoptimizer-dev libfreetype-dev
  minisign openssl sox
  desktop-file-utils appstream
  g++-mingw-w64-x86-64-posix wine wine64 nsis autoconf automake libtool dpkg-dev
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  # node may come from outside Debian; only ask apt for it when there is none
  if [[ $p == nodejs || $p == npm ]] && command -v "${p/nodejs/node}" >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ ! -d node_modules ]] || ! npm ls --silent >/dev/null 2>&1; then
  npm ci --no-audit --no-fund --loglevel=error
fi

bash scripts/build.sh
