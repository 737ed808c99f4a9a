#!/usr/bin/env bash
# Builds and runs every benchmark in bench/. Each program prints its figures and,
# at the end, each figure beside its reference as a ratio. Arguments go to every
# benchmark program (for example --benchmark_filter=...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
BUILD_TYPE=Release BUILD_DIR="${BUILD_DIR:-$root/build-bench}" "$root/scripts/build.sh" -DLUMETTO_BUILD_TESTS=OFF
bin="${BUILD_DIR:-$root/build-bench}/bench/bin"

# Some benchmarks need a display or an audio server: give them the test services.
# shellcheck source=scripts/test-services.sh
source "$root/scripts/test-services.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumetto-bench-XXXXXX")"
trap 'services_stop; rm -rf "$scratch"' EXIT
services_start "$scratch"

for program in "$bin"/*_bench; do
  [ -x "$program" ] || continue
  echo "=== $(basename "$program")"
  "$program" "$@"
done
