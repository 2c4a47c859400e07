#!/usr/bin/env bash
# Idle cost of both clients: each connected to a simulated node that accepts
# and records but never sends. Measures, over S seconds (default 30), the CPU
# time used and the number of times the client woke up (voluntary context
# switches): dorlink live in an 80x24 tmux pane, ZAVDorlink in a window on a
# private Xvfb.
#   usage: bash bench/idle_cpu.sh [seconds] [build dir]
set -euo pipefail

secs=${1:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${2:-$here/build}" && pwd)
for tool in tmux Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "idle_cpu: needs $tool" >&2; exit 1; }
done
for bin in dorlink ZAVDorlink simnode; do
    [ -x "$build/$bin" ] || { echo "idle_cpu: no $build/$bin (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dorlink-idle.XXXXXX")
node_pid= xvfb_pid= zav_pid=
cleanup() {
    for p in $zav_pid $xvfb_pid $node_pid; do kill "$p" 2>/dev/null || true; done
    for p in $zav_pid $xvfb_pid $node_pid; do wait "$p" 2>/dev/null || true; done
    tmux -S "$work/tmux" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cpu_ns() { local a; read -r a _ <"/proc/$1/schedstat" && echo "$a"; }
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
# Polls (every 50 ms, at most $2 seconds) until the command $1 succeeds.
wait_for() {
    local i
    for i in $(seq $(($2 * 20))); do
        eval "$1" && return 0
        sleep 0.05
    done
    return 1
}

# Prints the CPU share and the wake-ups per second of process $2 over $secs s.
measure() {
    local name=$1 pid=$2 c0 w0 c1 w1
    c0=$(cpu_ns "$pid")
    w0=$(wakeups "$pid")
    sleep "$secs"
    c1=$(cpu_ns "$pid")
    w1=$(wakeups "$pid")
    awk -v n="$name" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v s="$secs" 'BEGIN {
        printf "%-11s %8.4f %% of a core, %6.2f wake-ups a second (%d ms of CPU in %d s)\n",
               n, c / (s * 1e7), w / s, c / 1e6, s }'
}

"$build/simnode" --port 0 --listen 127.0.0.1 --silent --record "$work/record" \
    >"$work/node.out" 2>"$work/node.err" &
node_pid=$!
wait_for '[ -s "$work/node.out" ]' 10 || { echo "idle_cpu: the node did not start" >&2; exit 1; }
port=$(head -n 1 "$work/node.out")

echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "idle with an open connection, over $secs s:"

# dorlink: connects at start (-c 0), then waits 2 s for a port list that never comes.
mkdir -p "$work/home-d"
printf '[Host1]\nHost=127.0.0.1\nPort=%s\nUserName=idle\nPassword=idle\nPath=idle\n' "$port" \
    >"$work/home-d/.ZAVDorlink.ini"
tmux -S "$work/tmux" new-session -d -x 80 -y 24 \
    "cd '$work' && HOME='$work/home-d' exec '$build/dorlink' -c 0"
d_pid=$(tmux -S "$work/tmux" display-message -p '#{pane_pid}')
wait_for 'grep -q "idle" "$work/record" 2>/dev/null' 10 ||
    { echo "idle_cpu: dorlink did not log in" >&2; exit 1; }
sleep 3
measure dorlink "$d_pid"
tmux -S "$work/tmux" kill-server

# ZAVDorlink: Enter in its entry connects to the current host.
: >"$work/record"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for '[ -s "$work/display" ]' 10 || { echo "idle_cpu: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
mkdir -p "$work/home-z"
printf '[Session 1]\nHost1=127.0.0.1\nPort1=%s\nUser1=idle\nPass1=idle\nCurrentHost=0\n' "$port" \
    >"$work/home-z/.ZAVDorlink.ini"
(cd "$work" && HOME="$work/home-z" exec "$build/ZAVDorlink" >"$work/zav.out" 2>&1) &
zav_pid=$!
wait_for 'xdotool search --onlyvisible --name ZAVDorlink >/dev/null 2>&1' 20 ||
    { echo "idle_cpu: no ZAVDorlink window" >&2; exit 1; }
win=$(xdotool search --onlyvisible --name ZAVDorlink | head -n 1)
# No window manager gives the focus: a click into the entry (the bottom row) does.
eval "$(xdotool getwindowgeometry --shell "$win")"
for _ in 1 2 3 4 5; do
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1 >/dev/null 2>&1 || true
    xdotool key Return >/dev/null 2>&1 || true
    wait_for 'grep -q "ZAVDorlink" "$work/record" 2>/dev/null' 2 && break
done
grep -q "ZAVDorlink" "$work/record" || { echo "idle_cpu: ZAVDorlink did not log in" >&2; exit 1; }
sleep 2
measure ZAVDorlink "$zav_pid"
echo "targets: dorlink one wake-up a second and under 0.1 %; ZAVDorlink under 0.5 %"
