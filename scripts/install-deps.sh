#!/usr/bin/env bash
# Installs the Debian packages KVAPP needs to build, test and run, only when
# some are missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev libqt6svg6 libgl-dev libsqlite3-dev sqlite3
  # The toolkit's own dialogs (print, preview, file questions) in Spanish.
  qt6-translations-l10n
  # Spanish alphabetical order of the keys' texts.
  libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-crosextra-carlito fonts-dejavu-core
  poppler-utils
  clang libclang-rt-14-dev
  # The journeys: real key and mouse events and screenshots on Xvfb (Qt's
  # X11 platform plugin and its xcb libraries come with libqt6gui6).
  xdotool x11-xserver-utils imagemagick
  # The screen-reader test: the accessibility bus and Debian's AT-SPI client
  # in a private D-Bus session.
  python3-pyatspi at-spi2-core dbus
  # The school server's client library; the server itself only for the tests
  # and the server benchmark, which start a throwaway cluster of their own.
  libpq-dev postgresql-15
  # The Debian package: its icons rendered from the SVG, its checks
  # (lintian, the menu entry, the metainfo, the completion, the manual).
  librsvg2-bin lintian desktop-file-utils appstream bash-completion man-db file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
