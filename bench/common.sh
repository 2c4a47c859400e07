# What the benchmark scripts share; sourced by them after `set -euo pipefail`.
# bench_begin names the script for its messages and makes its scratch
# directory $work; at exit everything started here (ZAVDorlink, the simulated
# node, Xvfb, the tmux server on $work/tmux) is stopped and $work removed.

node_pid= xvfb_pid= zav_pid=

# bench_begin NAME PREFIX
bench_begin() {
    bench_name=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
}

bench_cleanup() {
    local p
    for p in $zav_pid $node_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
    for p in $zav_pid $node_pid $xvfb_pid; do wait "$p" 2>/dev/null || true; done
    tmux -S "$work/tmux" kill-server 2>/dev/null || true
    rm -rf "$work"
}

bench_fail() {
    echo "$bench_name: $*" >&2
    exit 1
}

# bench_needs TOOL... -- BINARY...: the tools on the PATH, the binaries in $build.
bench_needs() {
    local tools=1 x
    for x in "$@"; do
        if [ "$x" = -- ]; then
            tools=
        elif [ -n "$tools" ]; then
            command -v "$x" >/dev/null || bench_fail "needs $x"
        else
            [ -x "$build/$x" ] || bench_fail "no $build/$x (build first)"
        fi
    done
}

bench_machine() {
    echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
}

now_us() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }
# Nanoseconds a process has run on a CPU so far (threads included).
cpu_ns() { local a; read -r a _ <"/proc/$1/schedstat" && echo "$a"; }

# Polls (every 50 ms, at most $2 seconds) until the command $1 succeeds.
wait_for() {
    local i
    for i in $(seq $(($2 * 20))); do
        eval "$1" && return 0
        sleep 0.05
    done
    return 1
}

# A private Xvfb on a display number that it picks itself; exports DISPLAY.
start_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    wait_for '[ -s "$work/display" ]' 10 || bench_fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# start_simnode ARG...: the simulated node on 127.0.0.1 with these arguments; sets port.
start_simnode() {
    "$build/simnode" --port 0 --listen 127.0.0.1 "$@" >"$work/node.out" 2>"$work/node.err" &
    node_pid=$!
    wait_for '[ -s "$work/node.out" ]' 10 || bench_fail "the node did not start"
    port=$(head -n 1 "$work/node.out")
}

# start_zavdorlink HOME [VAR=value...]: ZAVDorlink in $work with that HOME and
# environment; waits for its window and sets win and its geometry X, Y, WIDTH, HEIGHT.
start_zavdorlink() {
    local home=$1
    shift
    (cd "$work" && HOME="$home" exec env "$@" "$build/ZAVDorlink" >"$work/zav.out" 2>&1) &
    zav_pid=$!
    wait_for 'xdotool search --onlyvisible --name "^ZAVDorlink$" >/dev/null 2>&1' 20 ||
        bench_fail "no ZAVDorlink window"
    win=$(xdotool search --onlyvisible --name "^ZAVDorlink$" | head -n 1)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
}

# No window manager gives the focus: a click into the entry (the bottom row)
# does; then Enter in the empty entry connects to the current host.
click_entry_and_return() {
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1 &&
        xdotool key Return
}
