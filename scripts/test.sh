#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: native suites, wasm parity, browser and host tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir build/native --output-on-failure
# The Windows host's tests run under Wine.
if command -v wine >/dev/null; then
  ctest --test-dir build/windows --output-on-failure
else
  echo "Windows host tests skipped: there is no wine on this machine to run them"
fi
# Test files run side by side, one per core: each has its own page, ports, X display and folders.
node --test --test-concurrency="$(nproc)" tests/
