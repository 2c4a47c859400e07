#!/usr/bin/env bash
# A paste into the real dorlink and into nc, side by side in one sitting: the
# same KB of lines (default 1024) pasted with tmux into an 80x24 pane of
# each, connected to a loopback listener; the wall time from the paste until
# the listener has the last line, and the CPU time of the client.
#
#   bash bench/paste.sh [KB] [build]
#
# With PERF_OUT=FILE set, perf records dorlink during its paste into FILE
# (and nc is left out).
set -euo pipefail
kb=${1:-1024}
build=${2:-build}
. "$(dirname "$0")/common.sh"
bench_begin paste.sh dorlink-paste
bench_needs tmux nc python3 bc -- dorlink
bench_machine

# Lines of 10 to 79 characters, the last one a marker the listener waits for.
python3 - "$kb" >"$work/paste" <<'EOF'
import random, sys
random.seed(7)
want = int(sys.argv[1]) * 1024
out, size = [], 0
while size < want:
    line = "".join(random.choice("abcdefghijklmnopqrstuvwxyz N0CALL") for _ in range(random.randint(10, 79)))
    out.append(line)
    size += len(line) + 1
out.append("END-OF-PASTE")
sys.stdout.write("\n".join(out) + "\n")
EOF

# listen PORTFILE DONEFILE: one client; writes the wall time at which the
# marker arrived (bytes are counted, not kept).
listen() {
    python3 - "$1" "$2" <<'EOF' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
c, _ = s.accept()
tail = b""
c.settimeout(120)
while True:
    d = c.recv(65536)
    if not d:
        break
    tail = (tail + d)[-64:]
    if b"END-OF-PASTE" in tail:
        open(sys.argv[2], "w").write("%.6f" % time.time())
        break
EOF
    listener_pid=$!
    wait_for "[ -s '$1' ]" 10 || bench_fail "the listener did not start"
}

tmux_() { tmux -S "$work/tmux" "$@"; }

# run NAME COMMAND READY: the client in a pane, waits until READY holds, pastes,
# waits for the marker at the listener; prints the figures.
run() {
    local name=$1 cmd=$2 ready=$3
    rm -f "$work/port" "$work/done"
    listen "$work/port" "$work/done"
    port=$(cat "$work/port")
    mkdir -p "$work/home"
    printf '[Host1]\nHost=127.0.0.1\nPort=%s\nPath=Bench\n' "$port" >"$work/home/.ZAVDorlink.ini"
    tmux_ -f /dev/null new-session -d -s "$name" -x 80 -y 24 "HOME='$work/home' exec ${cmd//PORT/$port}"
    wait_for "$ready" 10 || bench_fail "$name did not get ready"
    local pid
    pid=$(tmux_ display-message -p -t "$name" '#{pane_pid}')
    local cpu0 t0 t1 cpu1
    cpu0=$(cpu_ns "$pid")
    if [ -n "${PERF_OUT:-}" ]; then
        perf record -q -g -o "$PERF_OUT" -p "$pid" &
        perf_pid=$!
        sleep 0.3 # perf attaches
    fi
    tmux_ load-buffer -b p "$work/paste"
    t0=$(now_us)
    tmux_ paste-buffer -d -b p -t "$name"
    wait_for "[ -s '$work/done' ]" 120 || bench_fail "$name: the paste did not arrive"
    cpu1=$(cpu_ns "$pid")
    if [ -n "${PERF_OUT:-}" ]; then
        kill -INT "$perf_pid"
        wait "$perf_pid" || true
    fi
    t1=$(python3 -c "print(int(float(open('$work/done').read())*1e6))")
    printf '%-8s %6d KB  %7.3f s  CPU %6.3f s\n' "$name" "$kb" \
        "$(echo "($t1 - $t0) / 1000000" | bc -l)" "$(echo "($cpu1 - $cpu0) / 1000000000" | bc -l)"
    tmux_ kill-session -t "$name"
    wait "$listener_pid" 2>/dev/null || true
}

run dorlink "'$build/dorlink' -c 0" \
    "tmux_ capture-pane -p -t dorlink 2>/dev/null | grep -q 'manual login required'"
if [ -z "${PERF_OUT:-}" ]; then
    run nc "nc 127.0.0.1 PORT" "[ -n \"\$(tmux_ list-panes -t nc -F '#{pane_pid}' 2>/dev/null)\" ]"
fi
