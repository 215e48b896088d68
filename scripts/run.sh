#!/usr/bin/env bash
# Builds Quarrix and runs it with the given arguments (for example: --cli resize --size 800 photo.jpg).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
exec "${QUARRIX_BUILD_DIR:-$here/build}/quarrix" "$@"
