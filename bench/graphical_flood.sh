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
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "graphical_flood: needs $tool" >&2; exit 1; }
done
for bin in ZAVDorlink simnode; do
    [ -x "$build/$bin" ] || { echo "graphical_flood: no $build/$bin (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zav-flood.XXXXXX")
node_pid= xvfb_pid= zav_pid=
cleanup() {
    for p in $zav_pid $node_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
    for p in $zav_pid $node_pid $xvfb_pid; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now_us() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }
wait_for() {
    local i
    for i in $(seq $(($2 * 20))); do
        eval "$1" && return 0
        sleep 0.05
    done
    return 1
}
visible_windows() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | wc -l; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for '[ -s "$work/display" ]' 10 || { echo "graphical_flood: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

"$build/simnode" --port 0 --listen 127.0.0.1 --flood "$mb" --close-at-end --seed 1 \
    --portlist-first --portlist-closed >"$work/node.out" 2>"$work/node.err" &
node_pid=$!
wait_for '[ -s "$work/node.out" ]' 10 || { echo "graphical_flood: the node did not start" >&2; exit 1; }
port=$(head -n 1 "$work/node.out")

mkdir -p "$work/home"
printf '[Session 1]\nHost1=127.0.0.1\nPort1=%s\nUser1=n0call\nPass1=bench\nPosition=0,0,800,600\nMTX=1\nMCOM=1\nMonNODES=1\nMONColour=1\nPortMask=7\n' \
    "$port" >"$work/home/.ZAVDorlink.ini"
(cd "$work" && HOME="$work/home" GDK_NATIVE_WINDOWS=1 exec "$build/ZAVDorlink" >"$work/zav.out" 2>&1) &
zav_pid=$!
wait_for 'xdotool search --onlyvisible --name "^ZAVDorlink$" >/dev/null 2>&1' 20 ||
    { echo "graphical_flood: no ZAVDorlink window" >&2; exit 1; }
win=$(xdotool search --onlyvisible --name "^ZAVDorlink$" | head -n 1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# No window manager gives the focus: a click into the entry (the bottom row) does.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
xdotool key Return
start=$(now_us)
read -r cpu0 _ <"/proc/$zav_pid/schedstat"

title() { xdotool getwindowname "$win" 2>/dev/null || true; }
# "Setup" is the third entry of the bar: about 195 pixels in, 14 down.
setup_x=$((X + 196)) setup_y=$((Y + 14))
clicks=() rss=() next_click=$((start + 2000000)) next_rss=$((start + 30000000)) rss_first=
limit=$((start + 3600 * 1000000))
until [[ "$(title)" == ZAVDorlink\ Version*Disconnected ]]; do
    t=$(now_us)
    [ "$t" -lt "$limit" ] || { echo "graphical_flood: not drained within an hour" >&2; exit 1; }
    [ -d "/proc/$zav_pid" ] || { echo "graphical_flood: ZAVDorlink ended" >&2; exit 1; }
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
read -r cpu1 _ <"/proc/$zav_pid/schedstat"
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$zav_pid/status")
last=$(awk '/^VmRSS/ { print $2 }' "/proc/$zav_pid/status")

echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
awk -v a="$start" -v b="$end" -v m="$mb" -v c=$((cpu1 - cpu0)) 'BEGIN {
    s = (b - a) / 1e6
    printf "ZAVDorlink: %s MB (and the port list) in %.2f s: %.2f MB/s into both panes, %.2f s of CPU (%.2f of a core)\n",
           m, s, m / s, c / 1e9, c / 1e9 / s }'
echo "Setup menu opened after a click during the flood, ms: ${clicks[*]:-none}"
if [ -n "$rss_first" ]; then
    echo "resident memory every 5 s from 30 s on, kB: ${rss[*]}"
    echo "growth from 30 s to the end: $((last - rss_first)) kB (peak $hwm kB)"
fi
