#!/usr/bin/env bash
# Builds the Debian packages from the source package in debian/. The tree is
# copied to a scratch folder, so that the build leaves it as it is, and built
# there with dpkg-buildpackage -us -uc -b. OUTPUT_DIR (default
# build-pkg/packages/) then holds dorlink_*.deb (the terminal client),
# zavdorlink_*.deb (the graphical client), their -dbgsym packages with the
# debugging symbols, the .buildinfo and .changes files, the source package
# (dorlink_*.dsc and its .tar.xz) and build.log.
#
#   package.sh [OUTPUT_DIR]
#
# DEB_BUILD_OPTIONS is honoured; without it the build runs 4 jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-pkg/packages}

bash scripts/setup.sh
if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
    echo "dpkg-buildpackage and dh are missing: install the packages dpkg-dev and" \
        "debhelper (bash scripts/setup.sh test does)." >&2
    exit 1
fi
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=4}

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/dorlink-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/dorlink-$version
mkdir "$src"

# The copy holds the sources and nothing of earlier builds: in a git checkout
# the files git knows of (changes not yet committed included), otherwise the
# whole tree less the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do
            if [ -e "$f" ]; then printf '%s\0' "$f"; fi
        done |
        tar --null -T - -cf - | tar -C "$src" -xf -
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -C "$src" -xf -
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.buildinfo "$out"/*.changes "$out"/*.dsc \
    "$out"/*.tar.* "$out"/build.log
if ! (cd "$work" && dpkg-source --build "$(basename "$src")" &&
    cd "$src" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log" >&2
    echo "dpkg-buildpackage failed; the whole output is in $out/build.log" >&2
    exit 1
fi
find "$work" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.ddeb' -o -name '*.buildinfo' \
    -o -name '*.changes' -o -name '*.dsc' -o -name '*.tar.*' \) -exec mv -t "$out" {} +

echo "Packages:"
ls -1 "$out"/*.deb
echo "Install with: sudo apt install $out/dorlink_${version}_*.deb" \
    "$out/zavdorlink_${version}_*.deb"
