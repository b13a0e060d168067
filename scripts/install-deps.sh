#!/usr/bin/env bash
# Puts every Debian package that the build, the program and the tests need on this machine.
# Quick when everything is already there: apt runs only when a package is missing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-translations-l10n libqt6svg6 qt6-qpa-plugins libgl-dev
    adwaita-qt6
    libpugixml-dev libcurl4-openssl-dev
    libsodium-dev libzxcvbn-dev
    fonts-liberation2 fonts-dejavu-core
    xvfb xauth openbox xdotool imagemagick
    python3 python3-pyftpdlib
    dbus-daemon
    desktop-file-utils appstream shared-mime-info gtk-update-icon-cache dpkg-dev lintian
    poppler-utils
    keepassxc
    clang libclang-rt-14-dev
    clang-format
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
