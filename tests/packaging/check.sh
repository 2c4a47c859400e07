#!/usr/bin/env bash
# Checks the installation and the Debian packages of a build as a user and a
# Debian maintainer would meet them: the packages are built with
# scripts/package.sh (dpkg-buildpackage in a copy of the tree), checked with
# lintian, unpacked with dpkg -x into a scratch root, and the files and
# programs in there are looked at.
#
#   check.sh CHECK
#
# The build is described by the environment: BUILD_DIR, SOURCE_DIR, SCRATCH
# (a directory of this test run's own), PREFIX (the build's install prefix),
# PACKAGES (the packages to expect, blank-separated), ICON_PATH (where the
# graphical client of this build reads its icon), VERSION (the project's).
set -euo pipefail

usage=$'Usage: dorlink [-c N | --view FILE | -h | -V]\n  -c N, --connect N  auto-connect to host N\n  --view FILE        show a session log, with no connection\n  -h, --help         print this help and exit\n  -V, --version      print the version and exit'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

debs=$SCRATCH/debs
roots=$SCRATCH/roots
prefix=${PREFIX#/}
# The packages install to /usr, whatever the prefix of this build.
package_icon_path=/usr/share/pixmaps/zavicon.png

# The path of a package's .deb file.
deb_of() {
    local found=("$debs"/"$1"_*.deb)
    [ -f "${found[0]}" ] || fail "no package $1 in $debs"
    echo "${found[0]}"
}

# Expected regular files that the install rules put under PREFIX (relative to
# the root) for each package.
expected_files() {
    case $1 in
    dorlink)
        echo "$prefix/bin/dorlink"
        echo "$prefix/share/doc/dorlink/README.md"
        echo "$prefix/share/doc/dorlink/examples/ZAVDorlink.ini"
        echo "$prefix/share/doc/dorlink/examples/session.log"
        echo "$prefix/share/man/man1/dorlink.1.gz"
        ;;
    zavdorlink)
        echo "$prefix/bin/ZAVDorlink"
        echo "$prefix/share/applications/ZAVDorlink.desktop"
        echo "$prefix/share/doc/zavdorlink/README.md"
        echo "$prefix/share/doc/zavdorlink/examples/ZAVDorlink.ini"
        echo "$prefix/share/icons/hicolor/128x128/apps/zavdorlink.png"
        echo "$prefix/share/icons/hicolor/48x48/apps/zavdorlink.png"
        echo "$prefix/share/icons/hicolor/64x64/apps/zavdorlink.png"
        echo "$prefix/share/icons/hicolor/scalable/apps/zavdorlink.svg"
        echo "$prefix/share/man/man1/ZAVDorlink.1.gz"
        echo "$prefix/share/metainfo/invalid.dorlink.zavdorlink.metainfo.xml"
        echo "$prefix/share/pixmaps/zavicon.png"
        ;;
    esac
}

# What a package holds: the files of the install rules under /usr (the
# README compressed, as Debian does with documents of its size) and the
# Debian documents, the news for those who upgrade among them.
expected_package_files() {
    local saved=$prefix
    prefix=usr
    expected_files "$1" | sed 's|/README\.md$|/README.md.gz|'
    prefix=$saved
    echo "usr/share/doc/$1/NEWS.Debian.gz"
    echo "usr/share/doc/$1/changelog.gz"
    echo "usr/share/doc/$1/copyright"
}

# Builds the packages and unpacks each into a root of its own and all of them
# into one shared root, as installing them side by side would.
check_build() {
    rm -rf "$debs" "$roots" "$SCRATCH/tmp"
    mkdir -p "$debs" "$roots/all" "$SCRATCH/tmp"
    TMPDIR=$SCRATCH/tmp bash "$SOURCE_DIR/scripts/package.sh" "$debs" \
        >"$SCRATCH/package.out" 2>&1 ||
        { cat "$SCRATCH/package.out" >&2; fail "scripts/package.sh failed"; }
    [ -z "$(ls -A "$SCRATCH/tmp")" ] || fail "scripts/package.sh left its copy of the tree behind"
    changelog_version=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Version)
    [ "$changelog_version" = "$VERSION" ] ||
        fail "debian/changelog is at $changelog_version, the project at $VERSION"
    for pkg in $PACKAGES; do
        deb=$(deb_of "$pkg")
        [ "$(basename "$deb")" = "${pkg}_${VERSION}_$(dpkg --print-architecture).deb" ] ||
            fail "$deb is not named after version $VERSION"
        mkdir -p "$roots/$pkg"
        dpkg -x "$deb" "$roots/$pkg"
        dpkg -x "$deb" "$roots/all"
    done
    echo "built and unpacked: $PACKAGES"
}

# Every package holds exactly its files, with the right modes, the icons are
# the pictures they should be, and the icon lies where the program reads it.
check_files() {
    for pkg in $PACKAGES; do
        actual=$(cd "$roots/$pkg" && find . -type f | sed 's|^\./||' | sort)
        wanted=$(expected_package_files "$pkg" | sort)
        [ "$actual" = "$wanted" ] ||
            fail "$pkg holds the files"$'\n'"$actual"$'\n'"instead of"$'\n'"$wanted"
        while read -r f; do
            mode=$(stat -c %a "$roots/$pkg/$f")
            case $f in
            */bin/*) [ "$mode" = 755 ] || fail "$f has mode $mode, not 755" ;;
            *) [ "$mode" = 644 ] || fail "$f has mode $mode, not 644" ;;
            esac
        done <<<"$actual"
        owners=$(dpkg-deb -c "$(deb_of "$pkg")" | awk '{print $2}' | sort -u)
        [ "$owners" = "root/root" ] || fail "$pkg has files owned by $owners"
        # The debugging symbols go into a package of their own.
        symbols=$(dpkg-deb -c "$(deb_of "$pkg-dbgsym")" | awk '$1 !~ /^[dl]/ {print $6}' |
            grep -vE '^\./usr/lib/debug/\.build-id/[0-9a-f]{2}/[0-9a-f]+\.debug$' || true)
        [ -z "$symbols" ] || fail "$pkg-dbgsym holds more than debugging symbols: $symbols"
    done
    # The documents are the repository's own, and the news tell what an
    # upgrade changes in the settings file.
    for pkg in $PACKAGES; do
        doc=$roots/$pkg/usr/share/doc/$pkg
        zcmp -s "$doc/README.md.gz" "$SOURCE_DIR/README.md" || fail "$pkg's README is not README.md"
        cmp -s "$doc/examples/ZAVDorlink.ini" "$SOURCE_DIR/packaging/examples/ZAVDorlink.ini" ||
            fail "$pkg's example settings file is not packaging/examples/ZAVDorlink.ini"
        news=$(zcat "$doc/NEWS.Debian.gz")
        grep -q "host editor" <<<"$news" && grep -q "comments" <<<"$news" ||
            fail "$pkg's NEWS.Debian does not tell of the two settings file changes:"$'\n'"$news"
    done
    icons=$roots/all/usr/share/icons/hicolor
    for size in 48 64 128; do
        kind=$(file "$icons/${size}x${size}/apps/zavdorlink.png")
        grep -q "PNG image data, $size x $size" <<<"$kind" || fail "icon: $kind"
    done
    kind=$(file "$icons/scalable/apps/zavdorlink.svg")
    grep -q 'SVG Scalable Vector Graphics image' <<<"$kind" || fail "scalable icon: $kind"
    icon=$roots/all$package_icon_path
    [ -f "$icon" ] || fail "no window icon at $package_icon_path"
    kind=$(file "$icon")
    grep -q 'PNG image data, 64 x 64' <<<"$kind" || fail "window icon: $kind"
    paths=$(grep -aoE '/[[:alnum:]/._-]*\.png' "$roots/all/usr/bin/ZAVDorlink" | sort -u)
    [ "$paths" = "$package_icon_path" ] ||
        fail "ZAVDorlink reads its icon from \"$paths\", not from $package_icon_path"
    echo "files where they belong"
}

# The terminal client's package needs no toolkit; the graphical one names GTK.
check_depends() {
    for pkg in $PACKAGES; do
        deb=$(deb_of "$pkg")
        depends=$(dpkg-deb -f "$deb" Depends)
        echo "$pkg: Depends: $depends"
        [ "$(dpkg-deb -f "$deb" Section)" = hamradio ] || fail "$pkg is not in section hamradio"
        [ "$(dpkg-deb -f "$deb" Package)" = "$pkg" ] || fail "$deb is not named $pkg"
        maintainer=$(dpkg-deb -f "$deb" Maintainer)
        [[ "$maintainer" == *@*.invalid\> ]] ||
            fail "$pkg names the maintainer $maintainer, not the placeholder address"
        [ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "$pkg names a home page"
        [ "$(dpkg-deb -f "$deb" Multi-Arch)" = foreign ] || fail "$pkg is not Multi-Arch: foreign"
        description=$(dpkg-deb -f "$deb" Description)
        grep -q 'packet-radio node' <<<"$description" || fail "$pkg has no proper description"
        case $pkg in
        dorlink)
            grep -q 'libncursesw' <<<"$depends" || fail "dorlink does not depend on ncursesw"
            [ "$(dpkg-deb -f "$deb" Suggests)" = zavdorlink ] || fail "dorlink does not suggest zavdorlink"
            if grep -qiE 'gtk|gdk|glib|cairo|pango' <<<"$depends"; then
                fail "dorlink depends on a toolkit"
            fi
            ;;
        zavdorlink)
            grep -q 'libgtk2.0-0' <<<"$depends" || fail "zavdorlink does not depend on GTK 2"
            [ "$(dpkg-deb -f "$deb" Suggests)" = dorlink ] || fail "zavdorlink does not suggest dorlink"
            if grep -q 'ncurses' <<<"$depends"; then fail "zavdorlink depends on ncurses"; fi
            ;;
        esac
    done
}

# The unpacked programs start: dorlink prints its usage, ZAVDorlink opens its
# window on a virtual display.
check_start() {
    home=$SCRATCH/home
    mkdir -p "$home"
    bin=$roots/all/usr/bin
    for arg in -h --help; do
        set +e
        out=$(HOME=$home timeout 10 "$bin/dorlink" "$arg" </dev/null)
        rc=$?
        set -e
        [ $rc -eq 0 ] || fail "dorlink $arg exited with $rc"
        [ "$out" = "$usage" ] || fail "dorlink $arg printed"$'\n'"$out"
    done
    [ -z "$(ls -A "$home")" ] || fail "dorlink -h wrote into HOME"
    echo "dorlink -h prints its usage"
    start_zavdorlink "$bin/ZAVDorlink" "$home"
}

# Starts ZAVDorlink under a private Xvfb and waits (at most 20 s, generous for a
# loaded machine and a sanitizer build) for its window.
start_zavdorlink() {
    local program=$1 home=$2 xvfb_pid zav_pid display found=
    exec 3>"$SCRATCH/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$SCRATCH/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 200); do
        [ -s "$SCRATCH/display" ] && break
        sleep 0.1
    done
    display=:$(head -1 "$SCRATCH/display")
    DISPLAY=$display HOME=$home "$program" >"$SCRATCH/zav.out" 2>&1 </dev/null &
    zav_pid=$!
    for _ in $(seq 200); do
        if DISPLAY=$display xdotool search --name '^ZAVDorlink' >/dev/null 2>&1; then
            found=1
            break
        fi
        kill -0 "$zav_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$zav_pid" 2>/dev/null || true
    wait "$zav_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    [ -n "$found" ] || fail "ZAVDorlink opened no window:"$'\n'"$(cat "$SCRATCH/zav.out")"
    echo "ZAVDorlink opens its window"
}

# lintian on the source package and on the .changes of the binary build
# reports no error and no warning; the tags that remain are shown.
check_lintian() {
    local changes=("$debs"/*.changes) dsc=("$debs"/*.dsc) out rc
    [ -f "${changes[0]}" ] || fail "no .changes file in $debs"
    [ -f "${dsc[0]}" ] || fail "no source package in $debs"
    set +e
    out=$(lintian -EvIL +pedantic "${changes[0]}" "${dsc[0]}" 2>&1)
    rc=$?
    set -e
    echo "$out"
    if grep -E '^[EW]: ' <<<"$out" >/dev/null; then
        fail "lintian reports errors or warnings"
    fi
    [ $rc -eq 0 ] || fail "lintian exited with $rc"
    echo "lintian: no error, no warning"
}

# Both programs are built with every hardening feature that this Debian's
# toolchain can give. The control-flow check is left out: the C start files of
# Debian 12 carry no CET marking, so no program linked there has it.
check_hardening() {
    local out program
    for program in "$roots"/all/usr/bin/*; do
        out=$(hardening-check --nocfprotection "$program" 2>&1) ||
            fail "hardening-check:"$'\n'"$out"
        echo "$out"
    done
}

# The AppStream metadata validates and names the desktop entry, the icon and
# the program that the package holds.
check_appstream() {
    local root=$roots/all metainfo out
    metainfo=$root/usr/share/metainfo/invalid.dorlink.zavdorlink.metainfo.xml
    out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
        fail "appstreamcli validate:"$'\n'"$out"
    echo "$out"
    grep -q '<launchable type="desktop-id">ZAVDorlink.desktop</launchable>' "$metainfo" ||
        fail "the metadata does not launch ZAVDorlink.desktop"
    [ -f "$root/usr/share/applications/ZAVDorlink.desktop" ] || fail "no desktop entry installed"
    grep -q '<icon type="stock">zavdorlink</icon>' "$metainfo" ||
        fail "the metadata does not name the icon zavdorlink"
    grep -q '<binary>ZAVDorlink</binary>' "$metainfo" || fail "the metadata names no program"
    grep -q '<screenshot type="default">' "$metainfo" || fail "the metadata has no screenshot"
    grep -q "<release version=\"$VERSION\"" "$metainfo" ||
        fail "the metadata has no release $VERSION"
    echo "AppStream metadata valid"
}

# One build folder configured again and again: the icon path compiled into
# ZAVDorlink, and named by its manual page, follows the install prefix unless
# it was set explicitly.
check_configure() {
    local dir=$SCRATCH/configure
    rm -rf "$dir"
    # configure WANTED_ICON_PATH CMAKE_ARGS...
    configure() {
        local wanted=$1 paths
        shift
        cmake -S "$SOURCE_DIR" -B "$dir" -DBUILD_TESTING=OFF -DDORLINK_BENCHMARKS=OFF "$@" \
            >"$SCRATCH/configure.out" 2>&1 ||
            { cat "$SCRATCH/configure.out" >&2; fail "cmake $* failed"; }
        cmake --build "$dir" -j 4 --target ZAVDorlink man_ZAVDorlink >"$SCRATCH/build.out" 2>&1 ||
            { cat "$SCRATCH/build.out" >&2; fail "the build after cmake $* failed"; }
        paths=$(grep -aoE '/[[:alnum:]/._-]*\.png' "$dir/ZAVDorlink" | sort -u)
        [ "$paths" = "$wanted" ] ||
            fail "after cmake $*, ZAVDorlink reads its icon from \"$paths\", not from $wanted"
        grep -qF "$wanted" "$dir/packaging/ZAVDorlink.1" ||
            fail "after cmake $*, the manual page does not name $wanted"
        echo "cmake $*: $wanted"
    }
    configure /opt/first/share/pixmaps/zavicon.png -DCMAKE_INSTALL_PREFIX=/opt/first
    configure /opt/second/share/pixmaps/zavicon.png -DCMAKE_INSTALL_PREFIX=/opt/second
    configure /srv/own/zavicon.png -DZAV_ICON_PATH=/srv/own/zavicon.png
    grep -q 'ZAV_ICON_PATH is /srv/own/zavicon.png, but the icon is installed as' \
        "$SCRATCH/configure.out" ||
        fail "no warning that the explicit icon path is not where the icon is installed"
    configure /srv/own/zavicon.png -DCMAKE_INSTALL_PREFIX=/opt/third
    configure /opt/third/share/pixmaps/zavicon.png -DZAV_ICON_PATH=
}

# cmake --install honours the prefix and DESTDIR and puts nothing elsewhere.
check_install() {
    dest=$SCRATCH/destdir
    rm -rf "$dest"
    DESTDIR=$dest cmake --install "$BUILD_DIR" --prefix /opt/dorlink-check >"$SCRATCH/install.out"
    outside=$(cd "$dest" && find . -type f ! -path './opt/dorlink-check/*')
    [ -z "$outside" ] || fail "installed outside the prefix: $outside"
    saved=$prefix
    prefix=opt/dorlink-check
    for pkg in $PACKAGES; do
        for f in $(expected_files "$pkg"); do
            [ -f "$dest/$f" ] || fail "cmake --install did not install /$f"
        done
    done
    prefix=$saved
    echo "cmake --install honours --prefix and DESTDIR"
}

# The desktop entry is valid and starts the program with its icon.
check_desktop() {
    entry=$SOURCE_DIR/packaging/ZAVDorlink.desktop
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    grep -qx 'Exec=ZAVDorlink' "$entry" || fail "the entry does not start ZAVDorlink"
    grep -qx 'Icon=zavdorlink' "$entry" || fail "the entry does not name the icon zavdorlink"
    grep -qx 'Categories=Network;HamRadio;' "$entry" || fail "the entry's categories are wrong"
    echo "desktop entry valid"
}

# The manual pages format without a warning and cover what a user looks for.
check_man() {
    local page=$1
    shift
    src=$BUILD_DIR/packaging/$page.1
    [ -f "$src" ] || fail "no manual page $src"
    # No control byte but the line end, in the source or the page made from
    # it: groff takes a stray one (a form feed where \f was meant) silently.
    for f in "$SOURCE_DIR/packaging/man/$page.1.in" "$src"; do
        bad=$(LC_ALL=C grep -naP '[\x00-\x09\x0B-\x1F\x7F]' "$f" | cut -c1-80) || true
        [ -z "$bad" ] || fail "control bytes in $f:"$'\n'"$bad"
    done
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$src" 2>&1 >/dev/null) ||
        fail "man -l $page failed: $out"
    [ -z "$out" ] || fail "man --warnings on $page:"$'\n'"$out"
    out=$(groff -man -ww -z -Tutf8 "$src" 2>&1) || fail "groff failed on $page: $out"
    [ -z "$out" ] || fail "groff warnings on $page:"$'\n'"$out"
    # The compressed page that is installed reads the same.
    zcmp -s "$src.gz" "$src" || fail "$page.1.gz differs from $page.1"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$src" 2>/dev/null | sed "s/.\x08//g")
    for want in "$@"; do
        grep -qF -- "$want" <<<"$text" || fail "$page's manual page does not mention \"$want\""
    done
    echo "manual page $page reads cleanly"
}

# The screenshot renderer paints cell backgrounds and the cursor where the
# capture and the cursor position put them.
check_render() {
    local tool=$1 out=$SCRATCH/render
    mkdir -p "$out"
    printf '\033[44m  \033[0m ab\n\033[1;31mX\033[0m\n' >"$out/capture"
    "$tool" "$out/capture" "$out/screen.png" 10 3 2 1 || fail "capture_to_png failed"
    pixel() {
        convert "$out/screen.png" -format "%[pixel:p{$1,$2}]" info: |
            sed 's/srgb(\(.*\))/\1/; s/rgb(\(.*\))/\1/'
    }
    size=$(identify -format '%w %h' "$out/screen.png")
    read -r w h <<<"$size"
    cw=$(((w - 20) / 10))
    ch=$(((h - 20) / 3))
    [ "$(pixel 11 11)" = "0,0,238" ] || fail "cell 0,0 is $(pixel 11 11), not blue"
    [ "$(pixel $((10 + 3 * cw + 2)) 11)" = "16,16,16" ] || fail "cell 0,3 is not the default"
    cx=$((10 + cw + 1))
    cy=$((10 + 2 * ch + 1))
    [ "$(pixel $cx $cy)" = "229,229,229" ] || fail "no cursor at row 2, column 1"
    set +e
    "$tool" "$out/capture" "$out/x.png" 2>/dev/null
    rc=$?
    set -e
    [ $rc -eq 2 ] || fail "capture_to_png without its arguments exited with $rc"
    echo "screenshots render cells and cursor in place"
}

# The packages' own test (debian/tests) against the built packages. As root,
# with autopkgtest at hand and neither package installed, autopkgtest runs it
# with its null server, which installs the packages on this machine: one such
# run at a time, and the packages are removed again afterwards. Otherwise the
# same test script runs against the packages unpacked into the staged root.
check_autopkgtest() {
    local dsc=("$debs"/*.dsc) log=$SCRATCH/autopkgtest.log installed= p rc
    [ -f "${dsc[0]}" ] || fail "no source package in $debs"
    for p in dorlink zavdorlink; do
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            installed+=" $p"
        fi
    done
    if [ "$(id -u)" -ne 0 ] || ! command -v autopkgtest >/dev/null || [ -n "$installed" ]; then
        echo "autopkgtest cannot run here (it needs root, autopkgtest and a machine" \
            "without the packages${installed:+; installed:$installed}):" \
            "the test script runs against the staged root"
        DORLINK_ROOT=$roots/all TMPDIR=$SCRATCH bash "$SOURCE_DIR/debian/tests/programs" ||
            fail "debian/tests/programs failed against the staged root"
        return
    fi
    rm -rf "$SCRATCH/autopkgtest"
    set +e
    # The lock is the machine's, whatever TMPDIR each run has, and it is held
    # until the packages are gone again, so that a run waiting for it never
    # installs while another removes.
    (
        flock -w 900 9 || exit 99
        autopkgtest --output-dir "$SCRATCH/autopkgtest" "${dsc[0]}" \
            "$(deb_of dorlink)" "$(deb_of zavdorlink)" -- null >"$log" 2>&1
        rc=$?
        dpkg --purge dorlink zavdorlink >>"$log" 2>&1
        exit $rc
    ) 9>/run/lock/dorlink-autopkgtest.lock
    rc=$?
    set -e
    sed -n '/^ok: /p; /^FAIL: /p; /^programs /p' "$log"
    [ $rc -eq 0 ] || {
        tail -n 40 "$log" >&2
        fail "autopkgtest exited with $rc (see $log)"
    }
    grep -qE '^programs +PASS' "$log" || fail "autopkgtest did not pass the test programs"
    for p in dorlink zavdorlink; do
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            fail "$p, installed by autopkgtest, is still installed"
        fi
    done
}

# scripts/setup.sh for a user who is not root, on a machine that has none of
# the packages and no sudo, as each command meets it: the demos, the test
# command and the package build. Each shows one line that installs everything
# it lacks, through su, and stops; that line works as shown; the test
# command's line holds all that the others need, and the terminal demo's no
# toolkit. Where sudo is installed, a line through sudo is offered as well.
check_setup() {
    local dir=$SCRATCH/setup
    local bin=$dir/bin tool command name line lines rc extra
    [ -n "$SCRATCH" ] || fail "SCRATCH is not set"
    rm -rf "$dir"
    mkdir -p "$bin" "$dir/sudo"
    for tool in bash sh env dirname grep cat; do
        ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    # A package tool that knows no package installed, and notes each one asked for.
    printf '%s\n' '#!/bin/sh' 'for last; do :; done' 'echo "$last" >>"$FAKE_LOG.asked"' \
        'exit 1' >"$bin/dpkg-query"
    printf '%s\n' '#!/bin/sh' 'echo 1000' >"$bin/id"
    # su -c COMMAND runs COMMAND as the shell would for root.
    printf '%s\n' '#!/bin/sh' \
        '[ "$1" = -c ] && [ $# -eq 2 ] || { echo "su: unexpected arguments: $*"; exit 1; }' \
        'echo su >>"$FAKE_LOG.ran"' 'exec sh -c "$2"' >"$bin/su"
    printf '%s\n' '#!/bin/sh' 'echo sudo >>"$FAKE_LOG.ran"' 'exec "$@"' >"$dir/sudo/sudo"
    printf '%s\n' '#!/bin/sh' 'echo "apt-get $*" >>"$FAKE_LOG.ran"' >"$bin/apt-get"
    chmod +x "$bin"/dpkg-query "$bin"/id "$bin"/su "$bin"/apt-get "$dir/sudo/sudo"

    # shown NAME PATH SCRIPT: runs a command of the repository as that user
    # with PATH; what it prints goes to $dir/NAME.out. It must stop with 1.
    shown() {
        local name=$1 path=$2 script=$3
        rm -f "$dir/$name.asked"
        set +e
        env -i PATH="$path" HOME="$dir" DISPLAY=:99 FAKE_LOG="$dir/$name" \
            "$bin/bash" "$script" >"$dir/$name.out" 2>&1 </dev/null
        rc=$?
        set -e
        [ $rc -eq 1 ] ||
            fail "$script exited with $rc instead of stopping:"$'\n'"$(cat "$dir/$name.out")"
    }
    # runs NAME PATH LINE: runs the line as shown; apt-get must be asked, as
    # root, to update and then to install every package that was missing.
    runs() {
        local name=$1 path=$2 line=$3 wanted ran
        rm -f "$dir/$name.ran"
        env -i PATH="$path" FAKE_LOG="$dir/$name" "$bin/sh" -c "$line" ||
            fail "the line shown failed: $line"
        wanted="apt-get update"$'\n'"apt-get install -y $(tr '\n' ' ' <"$dir/$name.asked")"
        ran=$(grep '^apt-get' "$dir/$name.ran" || true)
        [ "$ran" = "${wanted% }" ] ||
            fail "the line shown ran"$'\n'"$ran"$'\n'"instead of"$'\n'"$wanted"
        grep -qxE 'su|sudo' "$dir/$name.ran" || fail "the line shown does not become root"
    }
    declare -A pkgs
    for command in demo:scripts/demo.sh demo-gui:scripts/demo-gui.sh \
        package:scripts/package.sh test:scripts/test.sh; do
        name=${command%%:*}
        shown "$name" "$bin" "$SOURCE_DIR/${command#*:}"
        lines=$(grep -c '^  ' "$dir/$name.out" || true)
        line=$(sed -n 's/^  //p' "$dir/$name.out")
        [ "$lines" = 1 ] && [[ $line == "su -c '"* ]] ||
            fail "$name showed not one line through su:"$'\n'"$(cat "$dir/$name.out")"
        if grep -q sudo "$dir/$name.out"; then fail "$name names sudo, which is not installed"; fi
        [ -s "$dir/$name.asked" ] || fail "$name asked for no package"
        while read -r p; do
            grep -qw -- "$p" <<<"$line" || fail "$name's line does not install $p: $line"
        done <"$dir/$name.asked"
        runs "$name" "$bin" "$line"
        pkgs[$name]=$(sort -u "$dir/$name.asked")
        echo "$name: $line"
    done
    for name in demo demo-gui package; do
        extra=$(comm -23 <(echo "${pkgs[$name]}") <(echo "${pkgs[test]}"))
        [ -z "$extra" ] || fail "the test command's line lacks what $name needs: $extra"
    done
    if grep -qiE 'gtk|cairo|x11' <<<"${pkgs[demo]}"; then
        fail "the terminal demo asks for a toolkit: ${pkgs[demo]}"
    fi
    grep -qx libncurses-dev <<<"${pkgs[demo]}" || fail "the terminal demo does not ask for ncurses"
    grep -qx libgtk2.0-dev <<<"${pkgs[demo-gui]}" || fail "the graphical demo does not ask for GTK 2"

    # With sudo installed, the same line through sudo is offered too, and works.
    shown test "$dir/sudo:$bin" "$SOURCE_DIR/scripts/test.sh"
    [ "$(grep -c '^  ' "$dir/test.out")" = 2 ] ||
        fail "with sudo, not two lines to choose from:"$'\n'"$(cat "$dir/test.out")"
    line=$(sed -n 's/^  \(sudo .*\)/\1/p' "$dir/test.out")
    [ -n "$line" ] || fail "with sudo, no line through sudo:"$'\n'"$(cat "$dir/test.out")"
    runs test "$dir/sudo:$bin" "$line"
    echo "with sudo: $line"
}

# A terminal-only build, as on a console-only machine: with GTK 2 out of
# pkg-config's sight, and with DORLINK_GRAPHICAL=OFF where GTK 2 is there,
# the configure says that ZAVDorlink is left out, no target is ZAVDorlink's
# or links GTK, and dorlink and the simulated node build and run. Configured
# once more with the option on, ZAVDorlink comes back.
check_terminal_only() {
    local dir=$SCRATCH/terminal-only pc=$SCRATCH/terminal-only-pc targets
    local left="Building dorlink and the simulated node; ZAVDorlink is left out"
    rm -rf "$dir" "$pc"
    mkdir -p "$pc"
    # pkg-config sees ncursesw alone.
    cp "$(pkg-config --variable=pcfiledir ncursesw)/ncursesw.pc" "$pc/"
    # configure WANTED_MESSAGE [VARIABLE=VALUE...] -- CMAKE_ARGS...
    configure() {
        local wanted=$1 vars=()
        shift
        while [ "$1" != -- ]; do
            vars+=("$1")
            shift
        done
        shift
        env "${vars[@]}" cmake -S "$SOURCE_DIR" -B "$dir" "$@" >"$dir.configure.out" 2>&1 ||
            { cat "$dir.configure.out" >&2; fail "cmake $* failed"; }
        grep -qF -- "$wanted" "$dir.configure.out" ||
            fail "cmake $* did not say \"$wanted\":"$'\n'"$(cat "$dir.configure.out")"
        targets=$(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
        echo "cmake ${vars[*]} $*: $wanted"
    }
    terminal_only() {
        local t
        # The terminal client's tests are configured too, and ZAVDorlink's are not.
        for t in dorlink simnode dorlink_core terminal_settings_test e2e_terminal_smoke_test; do
            grep -qx "$t" <<<"$targets" || fail "no target $t in a terminal-only build"
        done
        t=$(grep -iE 'zav|graphical|icon' <<<"$targets" || true)
        [ -z "$t" ] || fail "a terminal-only build has the targets"$'\n'"$t"
        t=$(find "$dir" \( -name flags.make -o -name link.txt \) -exec grep -l gtk {} + || true)
        [ -z "$t" ] || fail "a terminal-only build uses GTK in"$'\n'"$t"
    }
    configure "$left: GTK 2 was not found" "PKG_CONFIG_LIBDIR=$pc" -- -DDORLINK_BENCHMARKS=OFF
    terminal_only
    configure "$left: DORLINK_GRAPHICAL is OFF" -- -DDORLINK_GRAPHICAL=OFF
    terminal_only
    cmake --build "$dir" -j 4 --target dorlink simnode >"$dir.build.out" 2>&1 ||
        { cat "$dir.build.out" >&2; fail "dorlink and simnode did not build"; }
    "$dir/dorlink" --version >/dev/null || fail "the terminal-only dorlink does not run"
    "$dir/simnode" --help >/dev/null || fail "the terminal-only simnode does not run"
    echo "dorlink and simnode build and run"
    configure "Building dorlink, ZAVDorlink and the simulated node" -- -DDORLINK_GRAPHICAL=ON
    grep -qx ZAVDorlink <<<"$targets" || fail "with DORLINK_GRAPHICAL=ON there is no ZAVDorlink"
}

# The source package is the same whoever builds it: built twice, under the
# umasks 022 and 002, its .dsc and tarball are identical, and the tarball's
# files are readable by all and writable by their owner only.
check_source() {
    local dir=$SCRATCH/source mask f modes
    rm -rf "$dir"
    mkdir -p "$dir/tmp"
    for mask in 022 002; do
        (umask $mask && TMPDIR=$dir/tmp bash "$SOURCE_DIR/scripts/package.sh" --source "$dir/$mask") \
            >"$dir/$mask.out" 2>&1 ||
            { cat "$dir/$mask.out" >&2; fail "scripts/package.sh --source under umask $mask failed"; }
    done
    for f in "$dir"/022/*.dsc "$dir"/022/*.tar.*; do
        cmp "$f" "$dir/002/$(basename "$f")" ||
            fail "$(basename "$f") differs between the umasks 022 and 002"
    done
    modes=$(tar -tvf "$dir"/002/*.tar.* | awk '{print $1}' | sort -u | tr '\n' ' ')
    [ "$modes" = "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ] ||
        fail "the source tarball holds the modes $modes"
    [ -z "$(ls -A "$dir/tmp")" ] || fail "scripts/package.sh --source left its copy behind"
    echo "the source package is the same under the umasks 022 and 002"
}

case $1 in
build) check_build ;;
render) check_render "$2" ;;
files) check_files ;;
depends) check_depends ;;
start) check_start ;;
lintian) check_lintian ;;
hardening) check_hardening ;;
appstream) check_appstream ;;
configure) check_configure ;;
install) check_install ;;
desktop) check_desktop ;;
autopkgtest) check_autopkgtest ;;
setup) check_setup ;;
terminal-only) check_terminal_only ;;
source) check_source ;;
man-dorlink)
    check_man dorlink SYNOPSIS OPTIONS "EXIT STATUS" FILES ENVIRONMENT \
        "-c N" "--connect" "--help" \
        Ctrl+A Enter Backspace Up Down PgUp PgDn Home End \
        "Connect" "Disconnect" "host editor" "Monitor Options" "Port Selection" "help window" "Quit" \
        "Tab" "Esc" "Space" "F1" \
        "Monitor TX" "Monitor Supervisor" "Monitor Nodes" "Monitor UI Only" "Enable Colour" \
        "Show Monitor Pane" RECONNECTING Reconnecting \
        "~/.ZAVDorlink.ini" "~/.dorlinkrc" "[Session 1]" "[Host1]" \
        MTX MCOM MonNODES MONColour PortMask MUIONLY MonPorts PortName Reconnect Scrollback \
        UserName Password Path \
        "_YYYYMMDD_HHMMSS.log" "[Logging ON]" "status 0" \
        "/share/doc/dorlink/README.md" "/share/doc/dorlink/examples/ZAVDorlink.ini" \
        "/share/doc/dorlink/examples/session.log"
    ;;
man-ZAVDorlink)
    check_man ZAVDorlink SYNOPSIS MENUS "EXIT STATUS" FILES \
        Connect Disconnect Setup "TCP Hosts" Properties "Enable Bells" "Log Monitor" \
        "Log Output" "Chat Terminal Mode" Reconnecting Monitor "Monitor TX" "Monitor Supervisor" \
        "Monitor Nodes" "Monitor UI Only" "Enable Colour" "Add Port" "Port n" \
        "~/.ZAVDorlink.ini" "[Session 1]" "$ICON_PATH" \
        MTX MCOM MonNODES MONColour PortMask MUIONLY MonPorts Bells ChatMode CurrentHost Reconnect Scrollback \
        Position Scrollwin Host1 Port1 User1 Pass1 "status 0" \
        "/share/doc/zavdorlink/README.md" "/share/doc/zavdorlink/examples/ZAVDorlink.ini"
    ;;
*) fail "unknown check $1" ;;
esac
