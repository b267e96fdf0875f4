#!/usr/bin/env bash
# Builds and runs every test: once optimised, once under AddressSanitizer
# and UndefinedBehaviorSanitizer, the worker tests under ThreadSanitizer,
# then each fuzz target for 20 seconds. Test programs never touch the
# user's own settings: every test points TEV_HOME and XDG_RUNTIME_DIR at a
# temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TEV_HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$TEV_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

jobs=$(nproc)

echo "== optimised build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_BUILD_BENCH=ON
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTEV_SANITIZE=ON -DTEV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer build of the tests with worker threads"
# Every test program that starts a loader or posts across threads: the
# engine's document workers, repetitions and macros, the documents, the
# worker editing a window, the app (command line, command strings, batch
# runs and start-up load files) and the windowed app.
"$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_TSAN=ON \
  -DTEV_BUILD_BENCH=OFF -DTEV_BUILD_GUI=ON \
  --target tev_platform_tests tev_core_tests tev_command_tests tev_macro_tests tev_documents_tests \
  tev_worker_gui_tests tev_app_tests tev_app_gui_tests tev_find_command_tests tev_batch_find_tests tev_syntax_tests \
  tev_multi_search_tests tev_batch_multi_search_tests \
  tev_print_job_tests
# Left out: the fork tests (BadInputTest; a child forked from a threaded
# parent is outside what the race detector models), and the one test
# where an application-wide event filter of ours (the file dialog's) reads
# an event a loader posted: the toolkit's queue hands it over under a lock
# the detector cannot see. The toolkit's own libraries are not
# instrumented; tests/tsan.supp names what of theirs it cannot follow.
tsan_suites='InstanceChannelTest|BufferJobsTest|BlankConversionWorkerTest|MacroRunTest|MacroDialogTest|LoaderTest|SavingTest|AutosaveTest|DocumentTableTest|WorkerEditTest'
tsan_suites+='|BatchRunTest|CommandLine|CommandStringParse|CommandStringTest|OptionNumber|SettingsCodec|ProfileFile'
tsan_suites+='|SettingsStoreTest|StartupTest|CloseTest|DialogTest|FrameTest|MenuTreeTest|PlacementTest'
tsan_suites+='|FindState|Find/FindCommands|Replace/FindCommands|BatchFindTest|FindDialogTest'
tsan_suites+='|SyntaxThreads|SyntaxBindingTest'
tsan_suites+='|MultiSearchTest|BatchMultiSearchTest|MultiSearchWindowTest|ErrorMarksTest'
tsan_suites+='|PrintJobTest|Utf8ModeTest|LineEndLoadTest'
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$root/tests/tsan.supp" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -R "^($tsan_suites)\\." \
  -E 'DialogTest\.TheViewButtonShowsFilesInTheViewerUntilTheDialogCloses'

echo "== fuzz targets, 20 seconds each"
"$root/scripts/fuzz.sh" 20
