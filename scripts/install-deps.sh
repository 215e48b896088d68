#!/usr/bin/env bash
# Installs the Debian packages Quarrix needs (packaging/debian-packages.txt) and the data files
# the program loads at run time. Quick when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packaging/debian-packages.txt" | grep -v '^$')
missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
# Data files fetched at set-up time (never at run time), one script each.
for step in "$here"/scripts/install-data/*.sh; do
  [ -e "$step" ] || continue
  bash "$step"
done
