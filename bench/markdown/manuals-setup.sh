#!/usr/bin/env bash
# Installs what the real-manual bench reads and compares with: Debian's HTML manuals (git, sqlite,
# valgrind, libxslt, libvorbis, expat, Apache httpd, Python) and pandoc and cmark-gfm. Bench only;
# the product needs none.
set -euo pipefail
packages=(git-doc sqlite3-doc valgrind libxslt1-dev libvorbis-dev libexpat1-dev apache2-doc python3.11-doc pandoc cmark-gfm python3)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
