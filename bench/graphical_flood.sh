#!/usr/bin/env bash
# ZAVDorlink under a flood: the simulated node sends its port list and then N
# megabytes (default 20) of session text and monitor frames as fast as the
# client takes them, and closes. The client is the real ZAVDorlink in an
# 800x600 window on a private Xvfb. Prints the wall time from the connect to
# the session's end (the title says Disconnected once everything before the
# close has been shown), the rate, the CPU time, how long the Setup menu took
# to open after a click while the flood ran, and resident memory sampled every
# 5 seconds once the panes are full (after the first 30 seconds).
#   usage: bash bench/graphical_flood.sh [MB] [build dir]
set -euo pipefail

mb=${1:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${2:-$here/build}" && pwd)
. "$here/bench/common.sh"
bench_begin graphical_flood zav-flood
bench_needs Xvfb xdotool -- ZAVDorlink simnode

visible_windows() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | wc -l; }

start_xvfb
start_simnode --flood "$mb" --close-at-end --seed 1 --portlist-first --portlist-closed

mkdir -p "$work/home"
printf '[Session 1]\nHost1=127.0.0.1\nPort1=%s\nUser1=n0call\nPass1=bench\nPosition=0,0,800,600\nMTX=1\nMCOM=1\nMonNODES=1\nMONColour=1\nPortMask=7\n' \
    "$port" >"$work/home/.ZAVDorlink.ini"
start_zavdorlink "$work/home" GDK_NATIVE_WINDOWS=1
click_entry_and_return
start=$(now_us)
cpu0=$(cpu_ns "$zav_pid")

title() { xdotool getwindowname "$win" 2>/dev/null || true; }
# "Setup" is the third entry of the bar: about 195 pixels in, 14 down.
setup_x=$((X + 196)) setup_y=$((Y + 14))
clicks=() rss=() next_click=$((start + 2000000)) next_rss=$((start + 30000000)) rss_first=
limit=$((start + 3600 * 1000000))
until [[ "$(title)" == ZAVDorlink\ Version*Disconnected ]]; do
    t=$(now_us)
    [ "$t" -lt "$limit" ] || bench_fail "not drained within an hour"
    [ -d "/proc/$zav_pid" ] || bench_fail "ZAVDorlink ended"
    if [ "$t" -ge "$next_click" ] && [ ${#clicks[@]} -lt 10 ]; then
        before=$(visible_windows)
        c0=$(now_us)
        xdotool mousemove "$setup_x" "$setup_y" click 1
        if wait_for '[ "$(visible_windows)" -gt "$before" ]' 5; then
            clicks+=($((($(now_us) - c0) / 1000)))
        else
            clicks+=(">5000")
        fi
        xdotool key Escape
        wait_for '[ "$(visible_windows)" -le "$before" ]' 5 || true
        next_click=$((t + 2000000))
    fi
    if [ "$t" -ge "$next_rss" ]; then
        r=$(awk '/^VmRSS/ { print $2 }' "/proc/$zav_pid/status")
        rss+=("$r")
        [ -n "$rss_first" ] || rss_first=$r
        next_rss=$((t + 5000000))
    fi
    sleep 0.05
done
end=$(now_us)
cpu1=$(cpu_ns "$zav_pid")
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$zav_pid/status")
last=$(awk '/^VmRSS/ { print $2 }' "/proc/$zav_pid/status")

bench_machine
awk -v a="$start" -v b="$end" -v m="$mb" -v c=$((cpu1 - cpu0)) 'BEGIN {
    s = (b - a) / 1e6
    printf "ZAVDorlink: %s MB (and the port list) in %.2f s: %.2f MB/s into both panes, %.2f s of CPU (%.2f of a core)\n",
           m, s, m / s, c / 1e9, c / 1e9 / s }'
echo "Setup menu opened after a click during the flood, ms: ${clicks[*]:-none}"
if [ -n "$rss_first" ]; then
    echo "resident memory every 5 s from 30 s on, kB: ${rss[*]}"
    echo "growth from 30 s to the end: $((last - rss_first)) kB (peak $hwm kB)"
fi
