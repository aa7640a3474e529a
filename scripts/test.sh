#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: native suites, wasm parity, browser and host tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir build/native --output-on-failure
node --test --test-concurrency=1 tests/
