#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need. Run as root.
set -euo pipefail
pacotes=(
  build-essential cmake ninja-build pkg-config git python3
  libssl-dev libturbojpeg0-dev libpng-dev nlohmann-json3-dev libgtk-3-dev libicu-dev libsqlite3-dev libsecret-1-dev
  libx11-dev libxext-dev libxdamage-dev libxfixes-dev libxrandr-dev libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth x11-utils x11-xkb-utils xdotool imagemagick fonts-dejavu-core openbox xterm
  sway grim wtype xwayland libwayland-dev libxkbcommon-dev
  iproute2 nftables iptables procps
  gnome-keyring dbus-daemon dbus-bin
  desktop-file-utils appstream lintian dpkg-dev nsis
)
falta=()
for p in "${pacotes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || falta+=("$p")
done
if ((${#falta[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${falta[@]}"
fi
