#!/usr/bin/env bash
# One Quarrix conversion of a copy of $2 in a fresh folder under $3 (outputs never overwrite, so
# a reused folder would only collect numbered copies). $1 is the quarrix binary.
set -euo pipefail
folder=$(mktemp -d "$3/XXXXXX")
cp "$2" "$folder/"
"$1" --cli markdown "$folder/$(basename "$2")" >/dev/null
