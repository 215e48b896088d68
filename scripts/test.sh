#!/usr/bin/env bash
# Builds Quarrix with its tests and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
cd "${QUARRIX_BUILD_DIR:-$here/build}"
ctest -j"$(nproc)" --output-on-failure "$@"
