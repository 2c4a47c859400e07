#!/usr/bin/env bash
# Installs the Debian packages that a command of this repository needs, when
# any are missing:
#
#   setup.sh [terminal|graphical|package|test]
#
#   terminal   (the default) building dorlink and the simulated node:
#              scripts/demo.sh, and a build on a machine without a desktop
#   graphical  ZAVDorlink as well: scripts/demo-gui.sh, a full build
#   package    the Debian packages: scripts/package.sh
#   test       everything that scripts/test.sh builds and runs, all of the
#              above included, so that one install serves every command
#
# As root the missing packages are installed. A user who is not root is shown
# one line that installs all of them through su (and the same through sudo,
# where sudo is installed), and the command stops.
set -euo pipefail

terminal_pkgs=(g++ cmake make pkg-config libncurses-dev)
graphical_pkgs=(libgtk2.0-dev)
package_pkgs=(build-essential dpkg-dev debhelper libcairo2-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev tmux xvfb xauth xdotool xterm
           x11-utils imagemagick clang clang-format libclang-rt-14-dev netcat-openbsd
           desktop-file-utils man-db groff fakeroot file fonts-dejavu-core
           devscripts lintian appstream autopkgtest python3)

what=${1:-terminal}
pkgs=("${terminal_pkgs[@]}")
case $what in
terminal) ;;
graphical) pkgs+=("${graphical_pkgs[@]}") ;;
package) pkgs+=("${graphical_pkgs[@]}" "${package_pkgs[@]}") ;;
test) pkgs+=("${graphical_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}") ;;
*)
    echo "Usage: setup.sh [terminal|graphical|package|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    install="apt-get update && apt-get install -y ${missing[*]}"
    {
        echo "Some packages are missing. Install them as root (su asks for root's password):"
        echo "  su -c '$install'"
        if command -v sudo >/dev/null; then
            echo "or, if sudo lets you in:"
            echo "  sudo sh -c '$install'"
        fi
        echo "Then run this command again."
    } >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
