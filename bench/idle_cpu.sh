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
. "$here/bench/common.sh"
bench_begin idle_cpu dorlink-idle
bench_needs tmux Xvfb xdotool -- dorlink ZAVDorlink simnode

wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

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

start_simnode --silent --record "$work/record"

bench_machine
echo "idle with an open connection, over $secs s:"

# dorlink: connects at start (-c 0), then waits 2 s for a port list that never comes.
mkdir -p "$work/home-d"
printf '[Host1]\nHost=127.0.0.1\nPort=%s\nUserName=idle\nPassword=idle\nPath=idle\n' "$port" \
    >"$work/home-d/.ZAVDorlink.ini"
tmux -S "$work/tmux" new-session -d -x 80 -y 24 \
    "cd '$work' && HOME='$work/home-d' exec '$build/dorlink' -c 0"
d_pid=$(tmux -S "$work/tmux" display-message -p '#{pane_pid}')
wait_for 'grep -q "idle" "$work/record" 2>/dev/null' 10 || bench_fail "dorlink did not log in"
sleep 3
measure dorlink "$d_pid"
tmux -S "$work/tmux" kill-server

# ZAVDorlink: Enter in its entry connects to the current host.
: >"$work/record"
start_xvfb
mkdir -p "$work/home-z"
printf '[Session 1]\nHost1=127.0.0.1\nPort1=%s\nUser1=idle\nPass1=idle\nCurrentHost=0\n' "$port" \
    >"$work/home-z/.ZAVDorlink.ini"
start_zavdorlink "$work/home-z"
for _ in 1 2 3 4 5; do
    click_entry_and_return >/dev/null 2>&1 || true
    wait_for 'grep -q "ZAVDorlink" "$work/record" 2>/dev/null' 2 && break
done
grep -q "ZAVDorlink" "$work/record" || bench_fail "ZAVDorlink did not log in"
sleep 2
measure ZAVDorlink "$zav_pid"
echo "targets: dorlink one wake-up a second and under 0.1 %; ZAVDorlink under 0.5 %"
