#!/usr/bin/env bash
# ZAVDorlink beside xterm on one private Xvfb, in one sitting: how long each
# takes from the start of a flood until its last line is on the screen. Two
# floods: MB megabytes (default 20) of 60-byte lines, and 2 MB of 100 kB
# lines; each ends with one short line in pure red, and bench/colour_wait
# looks at the window every 10 ms until that red shows. ZAVDorlink gets the
# lines from the simulated node, ended by CR, in an 800x600 window; xterm
# gets the same lines ended by LF (its terminal makes that CR LF) through
# nc from the same node, in a window of 133x46 characters of its 6x13 font,
# about the same size. The runs alternate, ROUNDS times (default 3), and the
# median of each is printed with the ratio.
#   usage: bash bench/screen_race.sh [MB] [build dir] [rounds]
set -euo pipefail

mb=${1:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-3}
. "$here/bench/common.sh"
bench_begin screen_race zav-race
bench_needs Xvfb xdotool xterm nc -- ZAVDorlink simnode colour_wait

# make_flood FILE END LINES LINE_BYTES RED_LINE: LINES lines of LINE_BYTES
# bytes (their end included), then the red line; END is "cr" or "lf".
make_flood() {
    awk -v n="$3" -v len="$4" -v end="$2" -v red="$5" 'BEGIN {
        e = end == "cr" ? "\r" : "\n"
        pad = ""
        while (length(pad) < len) pad = pad "abcdefghijklmnopqrstuvwxyz0123456789 "
        for (i = 0; i < n; i++) {
            head = sprintf("line %07d ", i)
            printf "%s%s%s", head, substr(pad, 1, len - 1 - length(head)), e
        }
        printf "%s%s", red, e
    }' >"$1"
}

start_xvfb
lines_small=$((mb * 1048576 / 60))
# ZAVDorlink: ESC and the code byte of red (91) at the line's start. xterm:
# the bright red of its palette, (255, 0, 0) as well.
make_flood "$work/small.cr" cr "$lines_small" 60 $'\x1b\x5b''the last line of the flood, in red, to be seen at once'
make_flood "$work/small.lf" lf "$lines_small" 60 $'\x1b[91m''the last line of the flood, in red, to be seen at once'$'\x1b[0m'
make_flood "$work/long.cr" cr 20 100000 $'\x1b\x5b''the last line of the flood, in red, to be seen at once'
make_flood "$work/long.lf" lf 20 100000 $'\x1b[91m''the last line of the flood, in red, to be seen at once'$'\x1b[0m'

# node FILE: a node that sends FILE to each client at once, as fast as it takes it.
node() {
    [ -z "$node_pid" ] || { kill "$node_pid" 2>/dev/null || true; wait "$node_pid" 2>/dev/null || true; }
    start_simnode --replay "$1" --block 65536 --pace 0
}

# zav FILE: ZAVDorlink's seconds, from the Enter that connects until it shows
# the red line, into $result.
zav() {
    node "$1"
    mkdir -p "$work/home"
    printf '[Session 1]\nHost1=127.0.0.1\nPort1=%s\nUser1=n0call\nPass1=bench\nPosition=0,0,800,600\n' \
        "$port" >"$work/home/.ZAVDorlink.ini"
    start_zavdorlink "$work/home" GDK_NATIVE_WINDOWS=1
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
    result=$("$build/colour_wait" "$win" ff0000 30 600 -- xdotool key Return) ||
        bench_fail "ZAVDorlink never showed the last line"
    kill "$zav_pid" 2>/dev/null || true
    wait "$zav_pid" 2>/dev/null || true
    zav_pid=
}

# xterm_run FILE: xterm's seconds, from the start of nc until it shows the
# red line, into $result.
xterm_run() {
    node "$1"
    rm -f "$work/go"
    xterm -geometry 133x46+0+0 -T screen-race-xterm -e sh -c \
        "while [ ! -e '$work/go' ]; do sleep 0.005; done; exec nc -d 127.0.0.1 $port" &
    zav_pid=$! # stopped at exit as well, should this end early
    wait_for 'xdotool search --onlyvisible --name "^screen-race-xterm$" >/dev/null 2>&1' 20 ||
        bench_fail "no xterm window"
    local w
    w=$(xdotool search --onlyvisible --name "^screen-race-xterm$" | head -n 1)
    sleep 1
    result=$("$build/colour_wait" "$w" ff0000 30 600 -- touch "$work/go") ||
        bench_fail "xterm never showed the last line"
    kill "$zav_pid" 2>/dev/null || true
    wait "$zav_pid" 2>/dev/null || true
    zav_pid=
}

median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

zs=() xs=() zl=() xl=()
for r in $(seq "$rounds"); do
    xterm_run "$work/small.lf"
    xs+=("$result")
    zav "$work/small.cr"
    zs+=("$result")
    xterm_run "$work/long.lf"
    xl+=("$result")
    zav "$work/long.cr"
    zl+=("$result")
    echo "round $r: ${mb} MB of 60-byte lines: xterm ${xs[-1]} s, ZAVDorlink ${zs[-1]} s;" \
        "2 MB of 100 kB lines: xterm ${xl[-1]} s, ZAVDorlink ${zl[-1]} s"
done

bench_machine
mzs=$(echo "${zs[*]}" | median) mxs=$(echo "${xs[*]}" | median)
mzl=$(echo "${zl[*]}" | median) mxl=$(echo "${xl[*]}" | median)
awk -v z="$mzs" -v x="$mxs" -v m="$mb" 'BEGIN {
    printf "%s MB of 60-byte lines, last line on screen (median): ZAVDorlink %.2f s, xterm %.2f s: %.2fx\n", m, z, x, z / x }'
awk -v z="$mzl" -v x="$mxl" 'BEGIN {
    printf "2 MB of 100 kB lines, last line on screen (median): ZAVDorlink %.2f s, xterm %.2f s: %.2fx\n", z, x, z / x }'
