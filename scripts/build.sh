#!/usr/bin/env bash
# Configures and builds Lumetto incrementally. BUILD_DIR overrides the build folder, BUILD_TYPE the
# build type of a new folder. Extra arguments are CMake cache settings (-DNAME=VALUE): they are applied
# on every call, also to an existing folder, so a caller's settings are never silently dropped.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Lets ccache share objects between build folders of the same tree.
export CCACHE_BASEDIR="$root"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
elif [ "$#" -gt 0 ] || [ -n "${BUILD_TYPE:-}" ]; then
  # Re-running the configure step with the same settings is cheap; with new ones it updates the cache.
  cmake -S "$root" -B "$build" ${BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$BUILD_TYPE"} "$@"
fi
cmake --build "$build" --parallel "${BUILD_JOBS:-$(nproc)}"
