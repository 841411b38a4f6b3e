#!/usr/bin/env bash
# Installs what the project needs from Debian's archive, once. Quiet when everything is present.
set -euo pipefail
PKGS=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qttest
  qml6-module-qtqml-statemachine
  # Run-time QML modules the ones above load themselves: the basic controls
  # (under the Material style) draw selections with QtQuick.Shapes.
  qml6-module-qtquick-shapes
  qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
  libicu-dev libsqlite3-dev libsqlitecpp-dev qtkeychain-qt6-dev libsecret-1-0
  qcoro-qt6-dev nlohmann-json3-dev fonts-quicksand fonts-material-design-icons-iconfont libssl-dev
  # The text fallback the app names for the few characters Quicksand lacks
  # (a password field's dots, some arrows and marks).
  fonts-dejavu-core
  # Emoji (moods, nappies, notices, birthdays, the greeting, the language flags).
  fonts-noto-color-emoji
  xvfb xauth
  # The tests install the backend's optional migration (backend/migrations)
  # on a PostgreSQL 15 of their own.
  postgresql-15
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
