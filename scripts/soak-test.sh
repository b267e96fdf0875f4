#!/usr/bin/env bash
# Builds the program under AddressSanitizer and UndefinedBehaviorSanitizer
# and feeds it seeded random input on a private X server:
#   scripts/soak-test.sh                         # one minute, a new seed
#   scripts/soak-test.sh --hours 8 --keep-going  # new seeds for eight hours
#   scripts/soak-test.sh --seed 42 --events 900  # replay what a failure printed
# Options go to scripts/soak.py (--help lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTEV_SANITIZE=ON -DTEV_BUILD_BENCH=OFF \
  --target tev
exec python3 "$root/scripts/soak.py" --binary "$root/build-asan/app/tev" --out "$root/build-asan/soak-failures" "$@"
