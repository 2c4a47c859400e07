#!/usr/bin/env bash
# Makes the README's screenshots from real runs against the simulated node:
# docs/dorlink.png from dorlink in a tmux pane (the captured screen with its
# colours, rendered by build/capture_to_png), and docs/ZAVDorlink.png from
# ZAVDorlink in a window under Xvfb. Run it again after a change to either
# program's look; the pictures are never edited by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target dorlink ZAVDorlink simnode capture_to_png
mkdir -p docs

work=$(mktemp -d)
pids=()
tmux_socket=screenshots-$$
cleanup() {
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits (at most 10 s) until the command succeeds.
wait_for() {
    for _ in $(seq 100); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    echo "screenshots: gave up waiting for: $*" >&2
    return 1
}

# Starts a simulated node with repeatable traffic; sets node_port.
start_node() {
    local out=$work/node-$1.out
    ./build/simnode --port 0 --account n0call:secret --seed 7 --interval 250 "${@:2}" \
        >"$out" 2>"$work/node-$1.err" &
    pids+=($!)
    wait_for grep -qxE '[0-9]+' "$out"
    node_port=$(grep -m1 -xE '[0-9]+' "$out")
}

# dorlink, 100 x 30, connected, after a PORTS command. Its terminal type is
# one without background colour erase, so that curses writes every coloured
# blank and the capture keeps it.
shoot_dorlink() {
    local home=$work/home-dorlink
    start_node dorlink
    mkdir -p "$home"
    cat >"$home/.ZAVDorlink.ini" <<EOF
[Session 1]
MTX=1
MCOM=1
MonNODES=0
MONColour=1
PortMask=7
MUIONLY=0

[Host1]
Host=127.0.0.1
Port=$node_port
UserName=n0call
Password=secret
Path=Home node
EOF
    local cols=100 rows=30
    tmux -L "$tmux_socket" -f /dev/null new-session -d -x $cols -y $rows \
        "cd '$work' && HOME='$home' TERM=tmux-256color LANG=C.UTF-8 '$PWD/build/dorlink' -c 0"
    wait_for sh -c "tmux -L '$tmux_socket' capture-pane -p | grep -q 'Connected to Home node'"
    sleep 2
    tmux -L "$tmux_socket" send-keys -l PORTS
    tmux -L "$tmux_socket" send-keys Enter
    wait_for sh -c "tmux -L '$tmux_socket' capture-pane -p | grep -q 'Ports'"
    # Let the monitor pane fill with a few frames.
    sleep 4
    tmux -L "$tmux_socket" capture-pane -e -N -p >"$work/dorlink.capture"
    read -r cx cy < <(tmux -L "$tmux_socket" display -p '#{cursor_x} #{cursor_y}')
    ./build/capture_to_png "$work/dorlink.capture" docs/dorlink.png $cols $rows "$cy" "$cx"
    tmux -L "$tmux_socket" send-keys C-a q
    echo "docs/dorlink.png"
}

# ZAVDorlink in a window of 820 x 620 under Xvfb, connected, after PORTS.
shoot_zavdorlink() {
    local home=$work/home-zav
    start_node zav --portlist-closed
    mkdir -p "$home"
    cat >"$home/.ZAVDorlink.ini" <<EOF
[Session 1]
MTX=1
MCOM=1
MonNODES=0
MONColour=1
PortMask=7
MUIONLY=0
MonPorts=3
Bells=0
ChatMode=0
CurrentHost=0
Position=0,0,820,620
Host1=127.0.0.1
Port1=$node_port
User1=n0call
Pass1=secret
EOF
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_for test -s "$work/display"
    export DISPLAY=:$(head -1 "$work/display")
    HOME="$home" ./build/ZAVDorlink >"$work/zav.out" 2>"$work/zav.err" &
    pids+=($!)
    local win
    wait_for sh -c "xdotool search --onlyvisible --name '^ZAVDorlink' >/dev/null 2>&1"
    win=$(xdotool search --onlyvisible --name '^ZAVDorlink' | head -1)
    # Enter in the empty entry connects to the current host.
    xdotool windowfocus --sync "$win"
    xdotool key Return
    wait_for sh -c "xdotool search --name 'Connected to' >/dev/null 2>&1"
    sleep 2
    xdotool type --delay 40 PORTS
    xdotool key Return
    # Give the monitor pane half the height: drag the divider below it down.
    win=$(xdotool search --onlyvisible --name 'Connected to' | head -1)
    xdotool mousemove --window "$win" 410 130 mousedown 1 mousemove --window "$win" 410 290 \
        mouseup 1
    sleep 5
    import -window "$win" docs/ZAVDorlink.png
    echo "docs/ZAVDorlink.png"
}

shoot_dorlink
shoot_zavdorlink
