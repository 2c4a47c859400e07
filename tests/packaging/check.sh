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
        echo "$prefix/share/man/man1/dorlink.1.gz"
        ;;
    zavdorlink)
        echo "$prefix/bin/ZAVDorlink"
        echo "$prefix/share/applications/ZAVDorlink.desktop"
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

# What a package holds: the files of the install rules under /usr and the
# Debian documents.
expected_package_files() {
    local saved=$prefix
    prefix=usr
    expected_files "$1"
    prefix=$saved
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
        description=$(dpkg-deb -f "$deb" Description)
        grep -q 'packet-radio node' <<<"$description" || fail "$pkg has no proper description"
        case $pkg in
        dorlink)
            grep -q 'libncursesw' <<<"$depends" || fail "dorlink does not depend on ncursesw"
            if grep -qiE 'gtk|gdk|glib|cairo|pango' <<<"$depends"; then
                fail "dorlink depends on a toolkit"
            fi
            ;;
        zavdorlink)
            grep -q 'libgtk2.0-0' <<<"$depends" || fail "zavdorlink does not depend on GTK 2"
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
        "_YYYYMMDD_HHMMSS.log" "[Logging ON]" "status 0"
    ;;
man-ZAVDorlink)
    check_man ZAVDorlink SYNOPSIS MENUS "EXIT STATUS" FILES \
        Connect Disconnect Setup "TCP Hosts" Properties "Enable Bells" "Log Monitor" \
        "Log Output" "Chat Terminal Mode" Reconnecting Monitor "Monitor TX" "Monitor Supervisor" \
        "Monitor Nodes" "Monitor UI Only" "Enable Colour" "Add Port" "Port n" \
        "~/.ZAVDorlink.ini" "[Session 1]" "$ICON_PATH" \
        MTX MCOM MonNODES MONColour PortMask MUIONLY MonPorts Bells ChatMode CurrentHost Reconnect Scrollback \
        Position Scrollwin Host1 Port1 User1 Pass1 "status 0"
    ;;
*) fail "unknown check $1" ;;
esac
