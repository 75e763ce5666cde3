#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the programs and the tests need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev libgl-dev
  # the toolkit's own texts (standard buttons, file dialogs) in the program's language
  qt6-translations-l10n
  # GObject: the clip player waits on the media layer's stream signal
  libglib2.0-dev
  # Qt Multimedia needs these at run time, or a media player crashes when built
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the GPS viewer's browser engine process
  libqt6webenginecore6-bin
  # libraries
  libusb-1.0-0-dev libcurl4-openssl-dev libmuparser-dev libxlsxwriter-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  umockdev python3 python3-pyftpdlib socat srecord
  # the print and spreadsheet tests read PDFs and workbooks back; the video tests make a clip
  poppler-utils python3-openpyxl gstreamer1.0-tools
  # locale sources: the GPS viewer's tests build a comma-decimal locale from them
  locales
  # the logger sees the window manager's close (X protocol); its screenshot tool and its
  # window-manager test run on a virtual X server, with the fonts the window names
  xvfb xauth fonts-liberation2 libxcb1-dev
  # Hangul: the Korean texts of the windows and the printed report, found by fontconfig
  fonts-nanum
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
