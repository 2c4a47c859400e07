#!/usr/bin/env bash
# Sets up, builds and starts ZAVDorlink on your display against the simulated
# node, which listens on a free loopback port. The settings file is a throwaway
# one in a temporary HOME, so that your own ~/.ZAVDorlink.ini is not touched.
# The node is stopped when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
    echo "ZAVDorlink needs a display: run this in a desktop session (DISPLAY is not set)." >&2
    exit 1
fi

bash scripts/setup.sh graphical
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target ZAVDorlink simnode

source scripts/simnode.sh
home=$(mktemp -d)
cleanup() {
    stop_simnode
    rm -rf "$home"
}
trap cleanup EXIT

start_simnode "$home" --account demo:demo --portlist-closed --interval 700
port=$node_port

umask 077
cat >"$home/.ZAVDorlink.ini" <<EOF
[Session 1]
MTX=1
MCOM=1
MonNODES=1
MONColour=1
PortMask=7
MUIONLY=0
MonPorts=3
Bells=0
ChatMode=0
CurrentHost=0
Position=60,60,820,620
Host1=127.0.0.1
Port1=$port
User1=demo
Pass1=demo
EOF

echo "The simulated node listens on 127.0.0.1 port $port (user demo, password demo)."
echo "Press Enter in the entry line to connect; try HELP, PORTS, NODES and BYE."
HOME="$home" ./build/ZAVDorlink
