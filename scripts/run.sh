#!/usr/bin/env bash
# Sets everything up, builds, and starts the game: in its desktop window when there is a display,
# otherwise from a local web server for a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  echo "VORNA ZIVOR 3D: starting the game window"
  exec build/native/host/vorna-host
fi
port=${PORT:-8080}
echo "VORNA ZIVOR 3D: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no game window."
echo "Serving the game instead: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 -d build/content
