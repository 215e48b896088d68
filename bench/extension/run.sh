#!/usr/bin/env bash
# What building the file manager's Quarrix menu costs for 1, 100, 1,000 and 10,000 selected files.
# Nautilus builds it on its interface thread at every selection change: 1,000 files should take
# well under 2 ms.
#   bash bench/extension/run.sh [build folder] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target extension_bench >/dev/null
"$build/bench/extension/extension_bench" "${2:-50}"
