#!/usr/bin/env bash
# Painting cost of the window look (background and six cards, every theme, 1× and 2×, shadow
# cache on and off).
#   bash bench/look/run.sh [build folder] [frames]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target look_bench >/dev/null
"$build/bench/look/look_bench" "${2:-20}"
