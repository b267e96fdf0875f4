#!/usr/bin/env bash
# Kills the real program with SIGKILL at random moments while its batch
# mode saves a document, and checks after every kill that nothing was
# damaged or left behind:
#   - the document is exactly the text before or after the save that was
#     killed;
#   - the backup is exactly some earlier complete version of it;
#   - the folder holds nothing else (no hidden temporary files), but for
#     the finished temporary file of a writer killed just before its
#     rename, which the next save removes.
# Each round appends one line and saves, with backups on (the default
# settings), so every version has its own length.
#
#   bash scripts/kill-test.sh TEV [KILLS] [SIZE]
#
# TEV is the program (build/app/tev), KILLS the number of kills that must
# land while the program runs (default 20), SIZE the document's size in
# bytes, or with a K, M or G suffix (default 20M). The work folder is made
# under TMPDIR and removed at the end; the document and a copy of its first
# version take twice SIZE, the backup and the temporary file of a save as
# much again.
set -euo pipefail

tev=${1:?usage: kill-test.sh TEV [KILLS] [SIZE]}
kills=${2:-20}
size=${3:-20M}
[[ -x $tev ]] || { echo "kill-test: $tev is not a program" >&2; exit 2; }
case $size in
  *[Kk]) size=$(( ${size%?} << 10 )) ;;
  *[Mm]) size=$(( ${size%?} << 20 )) ;;
  *[Gg]) size=$(( ${size%?} << 30 )) ;;
esac
[[ $size =~ ^[0-9]+$ && $kills =~ ^[0-9]+$ ]] || { echo "kill-test: bad KILLS or SIZE" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tev-kill.XXXXXX")
pid=
cleanup() {
  if [[ -n $pid ]]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export TEV_HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$TEV_HOME" "$XDG_RUNTIME_DIR" "$work/doc"
chmod 700 "$XDG_RUNTIME_DIR"
doc=$work/doc/text.txt
backup=$work/doc/text.txt.BAK

# Version 0: lines of text up to SIZE bytes, ending in a line feed.
awk -v n="$size" 'BEGIN {
  line = "The quick brown fox jumps over the lazy dog 0123456789 abcdefghij"
  for (written = 0; written + length(line) + 1 <= n; written += length(line) + 1) print line
  if (written < n) { s = ""; for (i = written; i < n - 1; i++) s = s "x"; print s }
}' > "$work/base"
cp "$work/base" "$doc"
base_size=$(stat -c %s "$work/base")

# Version k is the first version followed by "line 1\n" ... "line k\n".
added() { local k; for (( k = 1; k <= $1; k++ )); do printf 'line %d\n' "$k"; done; }
# The version number a file holds, or -1 when it is no version up to max.
version_of() {
  local file=$1 max=$2 n k length=$base_size
  n=$(stat -c %s "$file")
  for (( k = 0; k <= max; k++ )); do
    (( k == 0 )) || length=$(( length + ${#k} + 6 ))
    if (( n == length )); then
      if cmp -s -n "$base_size" "$work/base" "$file" && cmp -s <(tail -c +$(( base_size + 1 )) "$file") <(added "$k"); then
        echo "$k"
      else
        echo -1
      fi
      return
    fi
  done
  echo -1
}

run_save() { # the save that makes version $1, uncut
  "$tev" --exec "CursorDocEnd \"line $1\" NewLine SaveText" "$doc" >/dev/null 2>&1
}

# How long loading takes and how long a whole save takes, the quickest of
# three of each: the kills fall between the two, while the program writes.
# A round the program finishes before its kill narrows the span.
elapsed() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }
load_ms= save_ms=
for k in 1 2 3; do
  l=$(elapsed "$tev" --exec 'CursorDocEnd' "$doc")
  s=$(elapsed run_save "$k")
  (( ${load_ms:-l} < l )) || load_ms=$l
  (( ${save_ms:-s} < s )) || save_ms=$s
done
current=3
[[ $(version_of "$doc" 3) == 3 ]] || { echo "kill-test: the uncut saves did not append their lines" >&2; exit 1; }
from=$(( load_ms * 8 / 10 ))
to=$(( save_ms > from + 2 ? save_ms : from + 2 ))

damaged=0 left=0 landed=0 rounds=0 failed=0
while (( landed < kills && rounds < 4 * kills + 10 )); do
  rounds=$(( rounds + 1 ))
  next=$(( current + 1 ))
  "$tev" --exec "CursorDocEnd \"line $next\" NewLine SaveText" "$doc" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v a="$from" -v b="$to" -v seed="$RANDOM$RANDOM" 'BEGIN { srand(seed); printf "%.3f", (a + rand() * (b - a)) / 1000 }')"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  killed=$pid
  pid=
  if (( status == 128 + 9 )); then
    landed=$(( landed + 1 ))
  elif (( status == 0 )); then
    (( to * 9 / 10 <= from + 2 )) || to=$(( to * 9 / 10 ))
  else
    echo "round $rounds: the program failed by itself (status $status)" >&2
    failed=$(( failed + 1 ))
  fi
  v=$(version_of "$doc" "$next")
  if (( v == next )); then
    current=$next
  elif (( v != current )); then
    echo "round $rounds: the document is damaged ($(stat -c %s "$doc") bytes)" >&2
    damaged=$(( damaged + 1 ))
    cp "$work/base" "$doc" && added "$current" >> "$doc"
  fi
  if [[ -e $backup ]]; then
    b=$(version_of "$backup" "$current")
    if (( b < 0 )); then
      echo "round $rounds: the backup is no earlier complete version ($(stat -c %s "$backup") bytes)" >&2
      damaged=$(( damaged + 1 ))
    fi
  fi
  # A kill between naming a finished temporary file and renaming it over
  # the document or the backup leaves that file: no writer can close that
  # window. It bears the killed writer's number, and the next save removes
  # it (checked after the last save below); anything else is a fault.
  extra=$(ls -A "$work/doc" | grep -vx -e text.txt -e text.txt.BAK \
          -e "\.text\.txt\.tev-$killed-......" -e "\.text\.txt\.BAK\.tev-$killed-......" || true)
  if [[ -n $extra ]]; then
    echo "round $rounds: left beside the document: $extra" >&2
    left=$(( left + 1 ))
  fi
done

# An uncut save at the end removes whatever a killed writer might have
# left; nothing may be left after it either.
run_save $(( current + 1 ))
(( $(version_of "$doc" $(( current + 1 ))) == current + 1 )) || { echo "the last save failed" >&2; damaged=$(( damaged + 1 )); }
extra=$(ls -A "$work/doc" | grep -vx -e text.txt -e text.txt.BAK || true)
[[ -z $extra ]] || { echo "left after the last save: $extra" >&2; left=$(( left + 1 )); }

echo "kill-test: $landed kills in $rounds rounds of a $base_size-byte document; saves completed: $current;" \
     "damaged $damaged, left behind $left"
(( landed == kills && damaged == 0 && left == 0 && failed == 0 ))
