#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test and
# stops what it started. Exits with ctest's status. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

./scripts/install-deps.sh
./scripts/build.sh

# shellcheck source=scripts/test-services.sh
source ./scripts/test-services.sh
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumetto-services-XXXXXX")"
trap 'services_stop; rm -rf "$scratch"' EXIT
services_start "$scratch"

status=0
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure --timeout 600 -j "$(nproc)" "$@" || status=$?
exit "$status"
