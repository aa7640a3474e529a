#!/usr/bin/env bash
# Builds the native tree (core, tests, CLI, forge, host), the wasm core, and the page tree in build/content.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs   # Debian's emscripten finds acorn there

cmake --preset native >/dev/null
cmake --build --preset native
cmake --preset wasm >/dev/null
cmake --build --preset wasm
bash scripts/assemble.sh
node scripts/share-picture.mjs   # the link preview's picture, a render of the valley
# The desktop host packs build/content, so it comes last.
cmake --build --preset native --target vorna-host host_packed_tests

# The Windows host, cross-built: its libraries once (cached in build/windows-deps), then its tests,
# the program and its installer.
bash scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
