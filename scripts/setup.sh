#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing) needs,
# when any are missing. A user who is not root is shown the one line to run.
set -euo pipefail

build_pkgs=(g++ cmake make pkg-config libncurses-dev libgtk2.0-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev tmux xvfb xauth xdotool
           x11-utils imagemagick clang clang-format libclang-rt-14-dev netcat-openbsd desktop-file-utils
           man-db groff dpkg-dev fakeroot file fonts-dejavu-core
           build-essential debhelper devscripts lintian appstream)

pkgs=("${build_pkgs[@]}")
if [ "${1:-}" = test ]; then
    pkgs+=("${test_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Some packages are missing. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
