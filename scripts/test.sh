#!/usr/bin/env bash
# Builds and runs every test: once optimised, once under AddressSanitizer
# and UndefinedBehaviorSanitizer, the worker tests under ThreadSanitizer,
# then each fuzz target for a short while (scripts/fuzz.sh runs them for
# longer by hand). Test programs never touch the user's own settings: every
# test points TEV_HOME and XDG_RUNTIME_DIR at a temporary folder.
#
# Ends with a table of each phase's wall time. A test that runs longer than
# TEV_TEST_TIMEOUT seconds (300 by default) fails with its name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

phases=()
phase_start=0
phase_name=""
run_start=$(date +%s)
begin() {
  finish
  phase_name=$1
  phase_start=$(date +%s)
  echo "== $phase_name"
}
finish() {
  [ -n "$phase_name" ] || return 0
  phases+=("$(printf '%-48s %5d s' "$phase_name" $(($(date +%s) - phase_start)))")
  phase_name=""
}
report() {
  local status=$?
  [ -n "$phase_name" ] && phase_name="$phase_name (stopped)"
  finish
  echo
  echo "phase                                             wall"
  printf '%s\n' "${phases[@]}"
  printf '%-48s %5d s\n' "whole test command" $(($(date +%s) - run_start))
  if command -v ccache >/dev/null 2>&1; then
    ccache --print-stats 2>/dev/null | awk -F'\t' '
      $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
      $1 == "cache_miss" { misses = $2 }
      END { if (hits + misses > 0) printf "compiler cache: %d hits, %d misses (%.0f%% hits)\n", hits, misses, 100 * hits / (hits + misses) }'
  fi
  rm -rf "$scratch"
  exit "$status"
}

scratch=$(mktemp -d)
trap report EXIT

begin "packages"
"$root/scripts/install-deps.sh"
# This run's hit rate is the one reported at the end.
command -v ccache >/dev/null 2>&1 && ccache --zero-stats >/dev/null

export TEV_HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$TEV_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

jobs=$(nproc)
timeout=${TEV_TEST_TIMEOUT:-300}
run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout "$timeout" "${@:2}"
}

begin "optimised: build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_BUILD_BENCH=ON
begin "optimised: tests"
run_tests "$root/build-test"

# At -O1 with line tables (CMakeLists.txt): the same reports, several times
# faster than at -O0.
begin "AddressSanitizer + UBSan: build"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTEV_SANITIZE=ON -DTEV_BUILD_BENCH=OFF
begin "AddressSanitizer + UBSan: tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
  run_tests "$root/build-asan"

# The tree holds only the test files with worker threads (tests/tsan): the
# engine's document workers, repetitions and macros, the documents, the
# worker editing a window, the app (command line, command strings, batch
# runs and start-up load files) and the windowed app.
begin "ThreadSanitizer: build"
"$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_TSAN=ON \
  -DTEV_BUILD_BENCH=OFF -DTEV_BUILD_GUI=ON
# Left out: the fork tests (BadInputTest; a child forked from a threaded
# parent is outside what the race detector models), and the two tests
# where an application-wide event filter of ours (the file dialog's) reads
# an event a loader posted (the viewer of the View button and of F5): the
# toolkit's queue hands it over under a lock the detector cannot see. The toolkit's own libraries are not
# instrumented; tests/tsan.supp names what of theirs it cannot follow.
tsan_suites='InstanceChannelTest|ErrorServer|BufferJobsTest|BlankConversionWorkerTest|MacroRunTest|MacroDialogTest|LoaderTest|SavingTest|AutosaveTest|DocumentTableTest|WorkerEditTest'
tsan_suites+='|BatchRunTest|CommandLine|CommandStringParse|CommandStringTest|OptionNumber|SettingsCodec|ProfileFile'
tsan_suites+='|SettingsStoreTest|StartupTest|CloseTest|DialogTest|FrameTest|MenuTreeTest|PlacementTest'
tsan_suites+='|FindState|Find/FindCommands|Replace/FindCommands|BatchFindTest|FindDialogTest'
tsan_suites+='|SyntaxThreads|SyntaxBindingTest'
tsan_suites+='|MultiSearchTest|BatchMultiSearchTest|MultiSearchWindowTest|ErrorMarksTest'
tsan_suites+='|PrintJobTest|Utf8ModeTest|LineEndLoadTest'
tsan_suites+='|SettingsSnapshotTest|Switches/RunSwitchTest|SettingsRaceTest'
begin "ThreadSanitizer: tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$root/tests/tsan.supp" \
  run_tests "$root/build-tsan" -R "^($tsan_suites)\\." \
  -E 'DialogTest\.(TheViewButtonShowsFilesInTheViewerUntilTheDialogCloses|F5ViewsTheNameTypedWithTheCompletionListOpenAndNothingWithoutAName)'

begin "fuzz targets: build and ${TEV_FUZZ_SECONDS:-20} s each"
"$root/scripts/fuzz.sh" "${TEV_FUZZ_SECONDS:-20}"
finish
