#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: packages already present are skipped. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-connectivity-dev
  libqt6opengl6-dev libqt6svg6 libxkbcommon-dev libgl-dev
  qt6-l10n-tools qt6-image-formats-plugins
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxlsxwriter-dev libzip-dev libxdo-dev
  xvfb xauth x11-utils imagemagick
  python3 python3-openpyxl python3-docx poppler-utils
  fonts-dejavu-core fonts-liberation
  dpkg-dev fakeroot file lintian desktop-file-utils appstream shared-mime-info help2man
  qt6-translations-l10n
  fonts-noto-mono
  dbus-daemon
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German locale, so the tests can check that numbers in files do not follow
# the C library's decimal comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
