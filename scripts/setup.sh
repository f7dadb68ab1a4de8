#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the program need.
# Unattended and idempotent: does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev qt6-webengine-dev qt6-httpserver-dev
  libqt6sql6-sqlite libsqlite3-dev qt6-qpa-plugins libgl-dev
  libzip-dev libzstd-dev zlib1g-dev libssl-dev
  xvfb xauth fonts-dejavu-core locales
  python3 python3-pandas
  qt6-websockets-dev libqt6sql6-psql libqt6sql6-mysql postgresql
  python3-dask python3-distributed python3-boto3
  python3-sklearn python3-openpyxl
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
