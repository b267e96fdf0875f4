#!/usr/bin/env bash
# Builds the editor (installing what is missing) and starts it with the
# arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=OFF
exec "$root/build/app/tev" "$@"
