#!/usr/bin/env bash
# Builds everything in one CMake build: the native tree (core, tests, CLI, forge), the wasm core,
# the page tree in build/content with its share picture, and the desktop host that packs it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native

# The Windows host, cross-built: its libraries once (cached in build/windows-deps), then its tests,
# the program packing the page tree the native build assembled, and its installer.
bash scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
