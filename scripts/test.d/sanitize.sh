#!/usr/bin/env bash
# Builds murmela and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# <build_dir>-sanitize and runs the application-level, view and end-to-end tests there (and the fault
# walker's sample, where tests/faults has one). Any sanitizer report of any process fails the run,
# printed at its end.
#   scripts/test.d/sanitize.sh <root> <build_dir> [ctest arguments...]
# In `scripts/dev.sh test` it runs only on 8 cores or more, and only where its last time measured
# here fits the CI's limit (MURMELA_CI_LIMIT_MINUTES, 45) after
# what the run took before it; `scripts/dev.sh sanitize` runs it always (MURMELA_SANITIZE=always).
set -euo pipefail

root="$(cd "$1" && pwd)"
build_dir="$2"
shift 2
sanitize_dir="${MURMELA_SANITIZE_BUILD_DIR:-$build_dir-sanitize}"
jobs="${MURMELA_JOBS:-$(nproc)}"
cores="$(nproc)"
started="$(date +%s)"

if [ "${MURMELA_SANITIZE:-}" != always ]; then
    if [ "$cores" -lt 8 ]; then
        echo "sanitize: skipped: $cores cores here, the sanitizer build needs 8 or more to fit the CI's time"
        exit 0
    fi
    # Only a time measured here decides: a run keeps its own figure beside its build. Without one
    # (a fresh clone) the cold build alone took about 55 minutes at -j6 on a loaded 15-core
    # machine (bench/README.md), more than the limit leaves.
    if [ ! -f "$sanitize_dir/last-run-seconds" ]; then
        echo "sanitize: skipped: no run of it measured on this machine yet (scripts/dev.sh sanitize runs it)"
        exit 0
    fi
    estimate="$(cat "$sanitize_dir/last-run-seconds")"
    limit=$((${MURMELA_CI_LIMIT_MINUTES:-45} * 60))
    spent=$((started - ${MURMELA_TEST_STARTED_AT:-$started}))
    if [ $((spent + estimate)) -gt "$limit" ]; then
        echo "sanitize: skipped: about ${estimate} s more after ${spent} s spent would pass the limit of ${limit} s"
        exit 0
    fi
fi

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_NOHASHDIR=1
"$root/scripts/third-party.sh" "$build_dir/third_party"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
if [ ! -f "$sanitize_dir/build.ninja" ]; then
    # -O1 with line tables: the tests run about twice as fast as at -O0, and every report still
    # names its file and line. No benchmarks: their figures mean nothing here.
    cmake -S "$root" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
        -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1 $flags" -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1 $flags" \
        -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="$flags" -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="$flags" \
        -DMURMELA_BUILD_BENCH=OFF -DMURMELA_THIRD_PARTY_DIR="$build_dir/third_party" >/dev/null
else
    # The test list below is read from the configuration: configured again first, a test program
    # added since the last run is built and run too (the build alone would add it only after).
    cmake -S "$root" -B "$sanitize_dir" >/dev/null
fi
# Only the programs of the tests it runs (a grouped class runs in its module's <prefix>_tests),
# and the application with the windows the rigs type into. Beside the application's, settings'
# and end-to-end tests, every module's view tests: a view opens a model, a dialog or a reply on
# the stack of a test or a slot, where a pointer kept past its scope is found only here.
tests='^(app_|settings_|e2e_|[a-z_]*_ui_|clipboard_popover_)'
targets=(murmela murmela_testfield murmela_gtkfield)
# The fault walker's sample runs here too.
[ -f "$root/scripts/test.d/faults.sh" ] && targets+=(murmela_faultwalker)
while read -r name; do
    if ninja -C "$sanitize_dir" -t query "$name" >/dev/null 2>&1; then
        targets+=("$name")
    else
        targets+=("${name%%_tst_*}_tests")
    fi
done < <(ctest --test-dir "$sanitize_dir" -N -R "$tests" | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u)
mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)
cmake --build "$sanitize_dir" --parallel "$jobs" --target "${targets[@]}"
built="$(date +%s)"

reports="$sanitize_dir/reports"
rm -rf "$reports"
mkdir -p "$reports"
# Every process of a test writes its report to a file of its own, murmela started by a rig too,
# whose output the test may not show. detect_leaks=0: Qt, GLib, fontconfig and PulseAudio keep
# what they allocate until exit, and a suppression by library would hide ours too (every stack of
# ours runs through Qt's event loop).
# verify_asan_link_order=0: the walker preloads its fault library ahead of the sanitizer's runtime.
# intercept_strstr=0: libspeechd splits the speech server's voice list (13,000 lines with espeak-ng's
# variants) by a strstr per line over the rest of the reply, and the interceptor's check reads the
# whole rest each time: the first reading aloud spent minutes there, and a quit waited for it.
# detect_stack_use_after_return=1: a returned frame's locals are poisoned, so a pointer kept into
# one (a model made on a test's stack and handed to a view) is found where it is used, not read as
# the stale bytes that happen to be there.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=0:halt_on_error=1:abort_on_error=0:check_initialization_order=1:verify_asan_link_order=0:intercept_strstr=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:halt_on_error=1:print_stacktrace=1"

failed=()
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$sanitize_dir" --output-on-failure --parallel "$jobs" --timeout 1200 \
    -R "$tests" "$@" || failed+=("ctest")
if [ -f "$root/scripts/test.d/faults.sh" ]; then
    bash "$root/scripts/test.d/faults.sh" "$root" "$sanitize_dir" 2>&1 | tee "$sanitize_dir/faults-output.log" \
        || failed+=("faults")
fi
# Beside AddressSanitizer, GCC's undefined-behaviour runtime writes its reports to the process's
# own error output whatever log_path says: they are taken from what the tests printed (a rig
# prints murmela's output where it did not exit 0, as a report's halt makes it).
for output in "$sanitize_dir/Testing/Temporary/LastTest.log" "$sanitize_dir/faults-output.log"; do
    [ -f "$output" ] || continue
    if grep -q ': runtime error: ' "$output"; then
        grep -A8 ': runtime error: ' "$output" >"$reports/ubsan-in-$(basename "$output" .log)"
    fi
done

shopt -s nullglob
found=("$reports"/*)
if [ ${#found[@]} -gt 0 ]; then
    failed+=("${#found[@]} sanitizer reports")
    for report in "${found[@]}"; do
        echo "==== $(basename "$report")"
        cat "$report"
    done
fi
ended="$(date +%s)"
echo "sanitize: build $((built - started)) s, tests $((ended - built)) s on $cores cores ($jobs jobs)"
[ $# -eq 0 ] && echo $((ended - started)) >"$sanitize_dir/last-run-seconds"
if [ ${#failed[@]} -gt 0 ]; then
    echo "sanitize: FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "sanitize: no sanitizer report"
