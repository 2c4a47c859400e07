#!/usr/bin/env bash
# End-to-end flood: the simulated node sends its port list, as a real node
# answers a login, keeps quiet for its usual 200 ms, then sends N megabytes
# (default 20) of session text and monitor frames as fast as its client reads,
# and closes. So dorlink takes the flood in its main loop, as in a real
# session, and not inside its wait for the port list.
# The client is the real dorlink, live in an 80x24 tmux pane, and then, on the
# same bytes, nc -d in an identical pane. Prints for each the wall time to
# drain the flood and the CPU time of the client (and of the tmux server that
# had to show what it wrote), the ratios, and dorlink's peak resident memory
# after a flood of 1 MB and after the N MB. Then, when ZAVDorlink is built
# and Xvfb is there, the same flood into ZAVDorlink (bench/graphical_flood.sh).
# A third argument gives dorlink the setting Scrollback (lines a pane keeps).
#   usage: bash bench/e2e_flood.sh [MB] [build dir] [scrollback lines]
set -euo pipefail

mb=${1:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${2:-$here/build}" && pwd)
scrollback=${3:-}
dorlink=$build/dorlink
simnode=$build/simnode
. "$here/bench/common.sh"
bench_begin e2e_flood dorlink-flood
bench_needs tmux nc -- dorlink simnode

now() { echo "$EPOCHREALTIME"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) }'; }
ns_seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }

# Starts a node that floods every client with $1 MB and closes; sets node_port.
start_node() {
    "$simnode" --port 0 --listen 127.0.0.1 --flood "$1" --close-at-end --seed 1 --portlist-first \
        >"$work/node.out" 2>"$work/node.err" &
    node_pid=$!
    for _ in $(seq 500); do
        node_port=$(head -n 1 "$work/node.out" 2>/dev/null || true)
        [ -n "$node_port" ] && return 0
        sleep 0.01
    done
    echo "e2e_flood: the node did not start" >&2
    exit 1
}

stop_node() {
    kill "$node_pid" 2>/dev/null || true
    wait "$node_pid" 2>/dev/null || true
    node_pid=
}

# Runs $1 (a shell command) in a fresh detached 80x24 pane; sets pane_pid and tmux_pid.
start_pane() {
    tmux -S "$work/tmux" kill-server 2>/dev/null || true
    printf 'set-option -g status off\nset-option -g remain-on-exit on\n' >"$work/tmux.conf"
    tmux -S "$work/tmux" -f "$work/tmux.conf" new-session -d -x 80 -y 24 "$1"
    tmux -S "$work/tmux" resize-window -x 80 -y 24
    pane_pid=$(tmux -S "$work/tmux" display-message -p '#{pane_pid}')
    tmux_pid=$(tmux -S "$work/tmux" display-message -p '#{pid}')
}

# dorlink with a settings file naming the node, connecting at start (-c 0).
# Sets d_wall, d_cpu, d_tmux_cpu (seconds) and d_hwm (kB).
run_dorlink() {
    local home=$work/home
    mkdir -p "$home"
    printf '[Session 1]\nMTX=1\nMCOM=1\nMonNODES=1\nMONColour=1\nPortMask=65535\nMUIONLY=0\n%s\n[Host1]\nHost=127.0.0.1\nPort=%s\nUserName=bench\nPassword=bench\nPath=flood\n' \
        "${scrollback:+Scrollback=$scrollback
}" "$node_port" >"$home/.ZAVDorlink.ini"
    start_pane "cd '$work' && echo \$EPOCHREALTIME >'$work/start' && HOME='$home' exec '$dorlink' -c 0"
    local pid=$pane_pid tmux_start
    tmux_start=$(cpu_ns "$tmux_pid")
    # Drained once the node's close is on the screen: dorlink shows it only
    # after everything before it. Bounded at 120 s.
    local limit=$(($(now_us) + 120000000))
    until tmux -S "$work/tmux" capture-pane -p -t 0 | grep -q 'Server closed connection'; do
        [ -d "/proc/$pid" ] || { echo "e2e_flood: dorlink ended" >&2; exit 1; }
        [ "$(now_us)" -lt $limit ] || { echo "e2e_flood: dorlink did not drain within 120 s" >&2; exit 1; }
        sleep 0.002
    done
    local end
    end=$(now)
    d_cpu=$(ns_seconds "$(cpu_ns "$pid")")
    d_hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    d_rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
    d_wall=$(seconds "$(cat "$work/start")" "$end")
    # Let tmux take what is still on its way, then count its work.
    sleep 0.2
    d_tmux_cpu=$(ns_seconds $(($(cpu_ns "$tmux_pid") - tmux_start)))
    tmux -S "$work/tmux" kill-server 2>/dev/null || true
}

# nc -d (it does not read the terminal) with the bytes straight to the pane.
# Sets n_wall, n_cpu, n_tmux_cpu.
run_nc() {
    rm -f "$work/nc.times"
    start_pane "s=\$EPOCHREALTIME; nc -d 127.0.0.1 $node_port; e=\$EPOCHREALTIME; { echo \$s \$e; times; } >'$work/nc.times.tmp'; mv '$work/nc.times.tmp' '$work/nc.times'"
    local tmux_start i
    tmux_start=$(cpu_ns "$tmux_pid")
    for i in $(seq 12000); do
        [ -f "$work/nc.times" ] && break
        sleep 0.01
    done
    [ -f "$work/nc.times" ] || { echo "e2e_flood: nc did not finish" >&2; exit 1; }
    local s e
    read -r s e <"$work/nc.times"
    n_wall=$(seconds "$s" "$e")
    # The second line of "times" holds the children's user and system time.
    n_cpu=$(sed -n 3p "$work/nc.times" | awk '{
        t = 0
        for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
        printf "%.3f", t }')
    sleep 0.2
    n_tmux_cpu=$(ns_seconds $(($(cpu_ns "$tmux_pid") - tmux_start)))
    tmux -S "$work/tmux" kill-server 2>/dev/null || true
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

bench_machine

start_node 1
run_dorlink
hwm_1=$d_hwm
stop_node

start_node "$mb"
run_dorlink
stop_node
start_node "$mb"
run_nc
stop_node

printf '\nflood of %s MB through an 80x24 tmux pane%s\n' "$mb" "${scrollback:+, Scrollback=$scrollback}"
printf '%-10s %10s %10s %10s\n' client "wall s" "CPU s" "tmux CPU s"
printf '%-10s %10s %10s %10s\n' dorlink "$d_wall" "$d_cpu" "$d_tmux_cpu"
printf '%-10s %10s %10s %10s\n' "nc -d" "$n_wall" "$n_cpu" "$n_tmux_cpu"
printf 'wall time ratio dorlink / nc -d: %s (target at most 1.0)\n' "$(ratio "$d_wall" "$n_wall")"
printf 'dorlink CPU while draining: %s of one core (target at most 1.0)\n' "$(ratio "$d_cpu" "$d_wall")"
printf 'dorlink peak resident memory: %s kB after 1 MB, %s kB after %s MB (growth %s kB; target under 256 kB, under 8192 kB in all); resident now %s kB\n' \
    "$hwm_1" "$d_hwm" "$mb" $((d_hwm - hwm_1)) "$d_rss"

if [ -x "$build/ZAVDorlink" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    printf '\nthe same flood into ZAVDorlink\n'
    bash "$here/bench/graphical_flood.sh" "$mb" "$build"
fi
