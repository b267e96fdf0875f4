#!/usr/bin/env bash
# Configures and builds one tree:
#   scripts/build.sh BUILD_DIR [cmake options...] [--target TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
# Options up to "--target" go to the configuration, the rest to the build.
configure=()
while [ $# -gt 0 ] && [ "$1" != "--target" ]; do
  configure+=("$1")
  shift
done
cmake -S . -B "$dir" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "$@"
