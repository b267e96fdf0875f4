#!/usr/bin/env bash
# Configures and builds one tree:
#   scripts/build.sh BUILD_DIR [cmake options...] [--target TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
# The compiler cache serves every tree of every checkout on this machine:
# paths are taken relative to the checkout, so a fresh clone in another
# folder finds what an earlier one compiled, and precompiled headers are
# cached with the files that use them. Four trees with their debug
# information outgrow the default 5 GB.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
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
