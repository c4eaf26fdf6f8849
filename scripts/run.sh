#!/usr/bin/env bash
# Installs, builds and starts the program. With a display it opens the main
# window on the built-in demo instrument; without one it runs the command-line
# front end against the demo instrument. Extra arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
build="${OXEL_BUILD_DIR:-$root/build}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/src/app/oxel-connect" ]; then
  exec "$build/src/app/oxel-connect" --demo "$@"
fi
if [ $# -gt 0 ]; then
  exec "$build/src/cli/oxel-connect-cli" "$@"
fi
exec "$build/src/cli/oxel-connect-cli" --demo ThicknessA demo
