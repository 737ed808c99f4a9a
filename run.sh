#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumetto with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
Lumetto is built, but there is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it on a desktop session, or under a virtual display:
  Xvfb :99 -screen 0 1920x1080x24 & DISPLAY=:99 ./run.sh
MSG
  exit 1
fi
exec "${BUILD_DIR:-$root/build}/bin/lumetto" "$@"
