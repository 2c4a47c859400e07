#!/usr/bin/env bash
# Builds the Debian packages from the source package in debian/. The tree is
# copied to a scratch folder, so that the build leaves it as it is, and built
# there with dpkg-buildpackage -us -uc -b. OUTPUT_DIR (default
# build-pkg/packages/) then holds dorlink_*.deb (the terminal client),
# zavdorlink_*.deb (the graphical client), their -dbgsym packages with the
# debugging symbols, the .buildinfo and .changes files, the source package
# (dorlink_*.dsc and its .tar.xz) and build.log. With --source only the source
# package is built.
#
#   package.sh [--source] [OUTPUT_DIR]
#
# DEB_BUILD_OPTIONS is honoured; without it the build runs 4 jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
# Whoever builds, with whatever umask: the copy of the tree, and so the source
# package, gets the same modes.
umask 022
source_only=
if [ "${1:-}" = --source ]; then
    source_only=1
    shift
fi
out=${1:-build-pkg/packages}

bash scripts/setup.sh package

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
        tar --null -T - -cf - | tar -C "$src" --no-same-permissions -xf -
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -C "$src" --no-same-permissions -xf -
fi
# The modes of the checkout depend on the umask it was made with: every file
# and folder becomes readable by all and writable by its owner only, and the
# programs stay executable.
chmod -R u+rw,go-w,a+rX "$src"

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.buildinfo "$out"/*.changes "$out"/*.dsc \
    "$out"/*.tar.* "$out"/build.log
if ! (cd "$work" && dpkg-source --build "$(basename "$src")" &&
    if [ -z "$source_only" ]; then cd "$src" && dpkg-buildpackage -us -uc -b; fi) \
    >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log" >&2
    echo "The package build failed; the whole output is in $out/build.log" >&2
    exit 1
fi
find "$work" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.ddeb' -o -name '*.buildinfo' \
    -o -name '*.changes' -o -name '*.dsc' -o -name '*.tar.*' \) -exec mv -t "$out" {} +
if [ -n "$source_only" ]; then
    echo "Source package:"
    ls -1 "$out"/*.dsc "$out"/*.tar.*
    exit 0
fi

echo "Packages:"
ls -1 "$out"/*.deb
echo "Install them as root with: apt install $out/dorlink_${version}_*.deb" \
    "$out/zavdorlink_${version}_*.deb"
