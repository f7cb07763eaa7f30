#!/usr/bin/env bash
# Installs every Debian package the build, the program, the demo and the tests need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev qt6-l10n-tools qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  qt6-image-formats-plugins
  fonts-liberation fonts-liberation2 fonts-dejavu-core libfontconfig-dev
  poppler-utils
  libcurl4-openssl-dev python3-aiosmtpd
  libqpdf-dev
  libxlsxwriter-dev libzip-dev libgif-dev libssl-dev zlib1g-dev libzint-dev
  unixodbc unixodbc-dev tdsodbc odbc-postgresql
  postgresql libpq-dev
  cups printer-driver-cups-pdf
  xvfb xauth xdotool imagemagick
  libgtest-dev libbenchmark-dev
  sqlite3 libsqlite3-dev
  libhpdf-dev libgsf-1-dev libimagequant-dev qpdf
  python3-openpyxl python3-xlrd python3-docx zbar-tools
  libreoffice-calc-nogui libreoffice-writer-nogui libreoffice-impress-nogui
  openbox x11-utils
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
