#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test and
# stops what it started. Exits with ctest's status. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

# What the build needs comes first; what only the running tests need (Wine, the display, the
# programs they open, the audio server) is installed while the build runs.
./scripts/install-deps.sh --build
deps_log="$(mktemp "${TMPDIR:-/tmp}/lumetto-deps-XXXXXX")"
LUMETTO_APT_LISTS_FRESH=1 ./scripts/install-deps.sh >"$deps_log" 2>&1 &
deps_pid=$!
build_status=0
./scripts/build.sh || build_status=$?
deps_status=0
wait "$deps_pid" || deps_status=$?
cat "$deps_log"
rm -f "$deps_log"
if [ "$deps_status" -ne 0 ]; then
  echo "test.sh: installing the packages the tests need failed (status $deps_status)" >&2
  exit "$deps_status"
fi
[ "$build_status" -eq 0 ] || exit "$build_status"

# shellcheck source=scripts/test-services.sh
source ./scripts/test-services.sh
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumetto-services-XXXXXX")"
trap 'services_stop; rm -rf "$scratch"' EXIT
services_start "$scratch"

# The tests that share the display or the audio server take turns (resource locks); the others run
# beside them, one per core. (With more than that, a starved display test can miss its window
# manager's turn: the musician's end-to-end test then saw the practice window still in view.)
status=0
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure --timeout 600 -j "$(nproc)" "$@" || status=$?
exit "$status"
