# Sourced by the demo scripts: starts the simulated node on a free loopback
# port and stops it again. Needs build/simnode.

node_pid=
node_port=

# start_simnode DIR [ARGS...]: starts the node with ARGS, its output in DIR,
# and sets node_pid and node_port. Exits with a message when it cannot.
start_simnode() {
    local dir=$1
    shift
    ./build/simnode --port 0 "$@" >"$dir/node.out" 2>"$dir/node.err" &
    node_pid=$!
    # The node prints the port it picked on a line of its own.
    for _ in $(seq 100); do
        node_port=$(grep -m1 -xE '[0-9]+' "$dir/node.out" || true)
        [ -n "$node_port" ] && return 0
        if ! kill -0 "$node_pid" 2>/dev/null; then
            cat "$dir/node.err" >&2
            echo "The simulated node did not start." >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "The simulated node printed no port within 10 seconds." >&2
    exit 1
}

# stop_simnode: ends the node started above, if any.
stop_simnode() {
    if [ -n "$node_pid" ]; then
        kill "$node_pid" 2>/dev/null || true
        wait "$node_pid" 2>/dev/null || true
        node_pid=
    fi
}
