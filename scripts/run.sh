#!/usr/bin/env bash
# Builds the front panel and starts it.  Extra arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DFP_SANITIZE=OFF -DFP_BUILD_TESTS=OFF -DFP_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display is available, so the front panel cannot open its window.
Run it on a desktop, or under a virtual display:
    xvfb-run -a scripts/run.sh
MSG
  exit 2
fi
exec "$root/build/bin/kx7468fp" "$@"
