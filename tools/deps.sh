#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tumbral needs (only the missing ones).
set -euo pipefail
PACKAGES=(g++ cmake ninja-build ccache pkg-config libsqlite3-dev zlib1g-dev libcli11-dev qt6-base-dev
          qt6-base-dev-tools libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
          libcurl4-openssl-dev libsodium-dev libarchive-dev nlohmann-json3-dev python3 openssl
          xvfb xauth fonts-dejavu-core clang-format chromium libxml2-utils poppler-utils
          libzip-dev libpugixml-dev libfreexl-dev libxlsxwriter-dev libreoffice-calc-nogui)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Some packages are missing. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
