#!/usr/bin/env bash
# Installs everything Kestrin needs to build, test and run on Debian 12.
# Idempotent: packages already present are left alone. Runs as root (or through sudo).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5charts5-dev
  # the screen's file guard is a Qt file engine handler, declared among Qt's private headers
  qtbase5-private-dev libqt5opengl5-dev libqt5svg5-dev
  # the program's translations are compiled by lrelease (Qt5LinguistTools) and checked with lupdate
  # (scripts/translations.sh); Qt's own German translation of its standard buttons and dialogs
  qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libgl1-mesa-dev libglu1-mesa-dev
  libeigen3-dev libmbedtls-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-tk python3-cryptography xvfb xauth clang-format
  # lrelease, which makes hnuploader's translations
  qttools5-dev-tools
  # the start-up test drives the real program on a virtual display: keys and window lookups
  # (xdotool), screenshots (xwd from x11-apps), software OpenGL (Mesa)
  xdotool x11-apps libgl1-mesa-dri libglx-mesa0
  # the window tests give their virtual display a window manager, so windows get frames and
  # stacking as on an operator's desktop (openbox, small), see it start and read where it put the
  # windows (xprop and xwininfo, x11-utils)
  openbox x11-utils
  # sanitizer and fuzzing builds (scripts/sanitize.sh, scripts/fuzz.sh): clang with its sanitizer
  # and libFuzzer runtimes
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
