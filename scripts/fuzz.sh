#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang and runs each on its seed
# corpus:
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target, 20 by default; TARGET is one of the names below, all
# by default. Inputs the fuzzer finds go to a scratch folder and never into
# tests/fuzz/corpus. An input that crashes, hangs, leaks or trips a
# sanitizer is kept in build-fuzz/artifacts/ and makes the run fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(
    fuzz_key_bindings
    fuzz_profile
    fuzz_macro_body
    fuzz_command_string
    fuzz_hand_over
    fuzz_pattern
    fuzz_macro_store
    fuzz_syntax_file
    fuzz_block_paste
    fuzz_multi_search
    fuzz_page_template
    fuzz_utf8_rows
    fuzz_autosave_index
  )
fi
build=$root/build-fuzz

# Line tables are all a report needs.
CC=clang CXX=clang++ "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" -DTEV_FUZZ=ON \
  -DTEV_BUILD_GUI=OFF -DTEV_BUILD_TESTS=OFF -DTEV_BUILD_BENCH=OFF --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/artifacts
mkdir -p "$artifacts"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target per core at a time; each writes its own log, read when it ends.
fuzz_one() {
  local target=$1 name=${1#fuzz_}
  mkdir -p "$scratch/$name"
  local args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/$name-")
  [ -f "$root/tests/fuzz/$name.dict" ] && args+=(-dict="$root/tests/fuzz/$name.dict")
  local status=0
  # New inputs go to the first folder; the seeds in the tree are only read.
  "$build/tests/fuzz/$target" "${args[@]}" "$scratch/$name" "$root/tests/fuzz/corpus/$name" \
    >"$scratch/$name.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$name.status"
}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  log=$scratch/$name.log
  status=$(cat "$scratch/$name.status" 2>/dev/null || echo "?")
  if [ "$status" != 0 ] || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|invariant broken' "$log"; then
    failed+=("$target")
    echo "$target: FAILED (exit $status); the input is in $artifacts"
    grep -vE '^#[0-9]+' "$log" | tail -n 60
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} inputs in $seconds s, no fault"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
