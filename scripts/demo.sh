#!/usr/bin/env bash
# Sets up, builds and starts dorlink connected to the simulated node, which
# listens on a free loopback port. The settings file is a throwaway one in a
# temporary HOME, so that your own ~/.ZAVDorlink.ini is not touched. The node
# is stopped when dorlink ends (Ctrl+A, then Q).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target dorlink simnode

home=$(mktemp -d)
node_pid=
stop_node() {
    if [ -n "$node_pid" ]; then
        kill "$node_pid" 2>/dev/null || true
        wait "$node_pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap stop_node EXIT

# The node prints the port it picked on a line of its own.
./build/simnode --port 0 --account demo:demo --interval 700 \
    >"$home/node.out" 2>"$home/node.err" &
node_pid=$!
port=
for _ in $(seq 100); do
    port=$(grep -m1 -xE '[0-9]+' "$home/node.out" || true)
    [ -n "$port" ] && break
    if ! kill -0 "$node_pid" 2>/dev/null; then
        cat "$home/node.err" >&2
        echo "The simulated node did not start." >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "The simulated node printed no port within 10 seconds." >&2
    exit 1
fi

umask 077
cat >"$home/.ZAVDorlink.ini" <<EOF
[Session 1]
MTX=1
MCOM=1
MonNODES=1
MONColour=1
PortMask=7
MUIONLY=0

[Host1]
Host=127.0.0.1
Port=$port
UserName=demo
Password=demo
Path=Simulated node
EOF

HOME="$home" ./build/dorlink -c 0
