#!/usr/bin/env bash
# Sets up, builds and starts dorlink connected to the simulated node, which
# listens on a free loopback port. The settings file is a throwaway one in a
# temporary HOME, so that your own ~/.ZAVDorlink.ini is not touched. The node
# is stopped when dorlink ends (Ctrl+A, then Q).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh terminal
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target dorlink simnode

source scripts/simnode.sh
home=$(mktemp -d)
cleanup() {
    stop_simnode
    rm -rf "$home"
}
trap cleanup EXIT

start_simnode "$home" --account demo:demo --interval 700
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

[Host1]
Host=127.0.0.1
Port=$port
UserName=demo
Password=demo
Path=Simulated node
EOF

HOME="$home" ./build/dorlink -c 0
