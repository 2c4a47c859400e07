#!/usr/bin/env bash
# Sets up, builds and starts dorlink with a throwaway settings file in a
# temporary HOME, so that the user's own settings are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target dorlink

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" ./build/dorlink
