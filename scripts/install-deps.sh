#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kaixun need.
# Only missing packages are installed; runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev gstreamer1.0-plugins-good
  libsqlcipher-dev sqlcipher
  libpq-dev postgresql-client postgresql
  libcurl4-openssl-dev libssl-dev libsimdjson-dev libpugixml-dev libzip-dev zlib1g-dev libxlsxwriter-dev
  libxss-dev libx11-dev fonts-noto-cjk qt6-translations-l10n poppler-utils
  zip unzip p7zip-full libxml2-utils xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
