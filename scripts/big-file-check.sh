#!/usr/bin/env bash
# Opens a file larger than 32-bit positions reach in the batch mode,
# appends a line at its end, saves, and checks the size and the last
# bytes; prints the time and the peak memory of the run. Not part of the
# test command (it writes a file of several gigabytes):
#   scripts/big-file-check.sh [BUILD_DIR] [GIGABYTES]
# BUILD_DIR defaults to build-test, GIGABYTES to 3. The file is made in
# $TMPDIR (or /tmp) and removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}
gigabytes=${2:-3}
tev=$build/app/tev
[ -x "$tev" ] || { echo "no program at $tev (build it first: scripts/build.sh build-test)"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tev-big.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
file=$work/big.txt

# Ordinary lines of 64 bytes with their number, so that a shifted or lost
# byte shows in the last line.
echo "making $gigabytes GB in $file"
python3 - "$file" "$gigabytes" <<'PY'
import sys
path, gb = sys.argv[1], float(sys.argv[2])
size = int(gb * 1e9)
block = bytearray()
with open(path, 'wb') as f:
    n = 0
    written = 0
    while written < size:
        block.clear()
        for _ in range(16384):
            n += 1
            block += b'%-56d line.\n' % n
        f.write(block)
        written += len(block)
PY
before=$(stat -c %s "$file")
tail_before=$(tail -c 64 "$file")
lines_before=$(wc -l < "$file")
echo "file: $before bytes, $lines_before lines"

export TEV_HOME=$work/home XDG_RUNTIME_DIR=$work/home
start=$(date +%s.%N)
/usr/bin/time -f "%e s elapsed, %M KiB peak memory" -o "$work/time.txt" \
  "$tev" --exec 'CursorDocEnd "appended past the 32-bit mark" NewLine SaveText' "$file"
end=$(date +%s.%N)

after=$(stat -c %s "$file")
added=$((after - before))
expect="appended past the 32-bit mark"
last=$(tail -c $((${#expect} + 1)) "$file")
status=0
if [ "$added" -ne $((${#expect} + 1)) ]; then
  echo "FAIL: the file grew by $added bytes, not $((${#expect} + 1))"; status=1
fi
if [ "$last" != "$expect" ]; then
  echo "FAIL: the file ends with '$last'"; status=1
fi
if [ "$(head -c "$before" "$file" | tail -c 64)" != "$tail_before" ]; then
  echo "FAIL: the old end of the text changed"; status=1
fi
echo "after: $after bytes, $(wc -l < "$file") lines"
echo "batch run: $(cat "$work/time.txt") (wall $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s)"
[ "$status" -eq 0 ] && echo "ok: the line was appended and the old text kept"
exit "$status"
