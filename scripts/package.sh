#!/usr/bin/env bash
# Builds the Debian packages to install to /usr: build-pkg/packages/ then holds
# dorlink_*.deb (the terminal client) and, when GTK 2 is there to build it,
# zavdorlink_*.deb (the graphical client).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if ! command -v dpkg-shlibdeps >/dev/null; then
    echo "dpkg-shlibdeps is missing: install the package dpkg-dev." >&2
    exit 1
fi
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build build-pkg -j "$(nproc)"
rm -rf build-pkg/packages
cpack --config build-pkg/CPackConfig.cmake -B build-pkg/packages >/dev/null
rm -rf build-pkg/packages/_CPack_Packages
echo "Packages:"
ls -1 build-pkg/packages/*.deb
echo "Install with: sudo apt install ./build-pkg/packages/dorlink_*.deb" \
    "./build-pkg/packages/zavdorlink_*.deb"
