#!/usr/bin/env bash
# Cross-builds the Windows host's libraries (zlib, libzip, Brotli, libsodium) from Debian's source
# packages with mingw-w64, and restores the WebView2 SDK from NuGet, into build/windows-deps.
# Each is built once: a stamp naming its pinned version marks it done.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD/build/windows-deps
PREFIX=$ROOT/prefix
TOOLCHAIN=$PWD/host/windows/mingw-w64.cmake
HOST=x86_64-w64-mingw32
SOURCES=(zlib=1:1.2.13.dfsg-1 libzip=1.7.3-1 brotli=1.0.9-2 libsodium=1.0.18-1+deb12u1)
WEBVIEW2_VERSION=1.0.4314.35
mkdir -p "$ROOT/src" "$PREFIX"

done_already() { [[ -f $ROOT/$1.stamp && $(cat "$ROOT/$1.stamp") == "$2" ]]; }
mark_done() { echo "$2" > "$ROOT/$1.stamp"; }

# Source packages through a private apt state, so the machine's own lists stay binary-only.
fetch_sources() {
  local apt=$ROOT/apt
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache"
  cat > "$apt/parts/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get -qq "${options[@]}" update
  (cd "$ROOT/src" && apt-get -qq "${options[@]}" source --download-only "$@")
}

unpack() {  # name=version -> the unpacked folder
  local name=${1%%=*} version=${1#*=}
  local dsc=$ROOT/src/${name}_${version#*:}.dsc dir=$ROOT/src/$name
  rm -rf "$dir"
  dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  echo "$dir"
}

cmake_build() {  # source folder, then options
  local src=$1; shift
  cmake -S "$src" -B "$src/_build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX;/usr/$HOST" "$@" >/dev/null
  cmake --build "$src/_build" -j2 >/dev/null
  cmake --install "$src/_build" >/dev/null
}

need=()
for pinned in "${SOURCES[@]}"; do done_already "${pinned%%=*}" "$pinned" || need+=("$pinned"); done
if ((${#need[@]})); then
  echo "windows-deps: building ${need[*]}"
  fetch_sources "${need[@]}"
fi
for pinned in "${need[@]}"; do
  src=$(unpack "$pinned")
  case ${pinned%%=*} in
    zlib)  # Debian's source drops the Windows resources, so its own Unix build makes the archive
      (cd "$src" && CC=$HOST-gcc-posix AR=$HOST-ar RANLIB=$HOST-ranlib ./configure --static --prefix="$PREFIX" >/dev/null &&
        make -s -j2 libz.a >/dev/null && make -s install >/dev/null) ;;
    libzip)
      cmake_build "$src" -DBUILD_SHARED_LIBS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
        -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" ;;
    brotli)
      cmake_build "$src" -DBROTLI_DISABLE_TESTS=ON
      rm -f "$PREFIX"/lib/libbrotli*.dll.a "$PREFIX"/bin/libbrotli*.dll ;;
    libsodium)
      (cd "$src" && autoreconf -fi >/dev/null 2>&1 && ./configure -q --host=$HOST --prefix="$PREFIX" --disable-shared --enable-static \
        CC=$HOST-gcc-posix >/dev/null && make -s -j2 >/dev/null 2>&1 && make -s install >/dev/null) ;;
  esac
  rm -rf "$src"
  mark_done "${pinned%%=*}" "$pinned"
done

# nlohmann-json is header-only: Debian's copy serves the cross build as it is.
mkdir -p "$PREFIX/include"
ln -sfn /usr/include/nlohmann "$PREFIX/include/nlohmann"

# The WebView2 SDK (header and loader) comes only from NuGet; without dotnet the window is not built.
if ! done_already webview2 "$WEBVIEW2_VERSION"; then
  if command -v dotnet >/dev/null; then
    nuget=$ROOT/nuget
    mkdir -p "$nuget"
    sed "s/@WEBVIEW2_VERSION@/$WEBVIEW2_VERSION/" host/windows/webview2-sdk.csproj > "$nuget/webview2-sdk.csproj"
    DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$nuget/webview2-sdk.csproj" --packages "$nuget/packages" >/dev/null
    ln -sfn "$nuget/packages/microsoft.web.webview2/$WEBVIEW2_VERSION/build/native" "$ROOT/webview2"
    mark_done webview2 "$WEBVIEW2_VERSION"
  else
    echo "windows-deps: no dotnet here, so no WebView2 SDK: the Windows window is not built"
  fi
fi
