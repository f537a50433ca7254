#!/usr/bin/env bash
# What a build costs, measured the way a fresh clone on a small machine pays it: two cores, no
# compiler cache, a new build folder. See bench/README for the method and the figures.
#   bench/build_cost.sh run   <build_dir>                 configure and build the application alone
#   bench/build_cost.sh test  <build_dir>                 configure, build everything, run every test
#   bench/build_cost.sh touch <build_dir> <file> <regex>  after a build: touch one file, rebuild the
#                                                          programs of the tests matching <regex>, run them
#   bench/build_cost.sh steps <build_dir>                 where the CPU time of the last build went
# MURMELA_CORES (default 0,1) picks the two cores; the compiler cache is off. The build type is
# scripts/dev.sh's (MURMELA_BUILD_TYPE, default Release at -O2).
# MURMELA_THIRD_PARTY_DIR (default <build_dir>/third_party) holds the fetched files; fetching them
# is not part of the build, so it is done first and not timed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command="${1:-}"
build_dir="${2:-}"
cores="${MURMELA_CORES:-0,1}"
[ -n "$build_dir" ] || {
    sed -n '4,13p' "$0" >&2
    exit 2
}
# Another build on the same cores stretches the wall time but hardly the CPU time, so both are
# printed: CPU time / 2 is the wall time two idle cores would take.
pinned() { taskset -c "$cores" "$@"; }
timed() {
    local log="$1"
    shift
    /usr/bin/time -f '%e %U %S' -o "$build_dir/cost-time" taskset -c "$cores" "$@" >"$log"
    read -r wall user sys <"$build_dir/cost-time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
}
cpu_total=0
user_total=0
add_cpu() {
    cpu_total=$(awk -v a="$cpu_total" -v b="$cpu" 'BEGIN { print a + b }')
    user_total=$(awk -v a="$user_total" -v b="$user" 'BEGIN { print a + b }')
}
# A busy machine inflates the system time most (page faults, reclaim), so the user time is shown too.
cpu_note() {
    awk -v c="$cpu_total" -v u="$user_total" \
        'BEGIN { printf "CPU %.0f s (%.1f min; /2 = %.1f min; user %.0f s, /2 = %.1f min)", c, c / 60, c / 120, u, u / 120 }'
}
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f s (%dm%02ds)", b - a, (b - a) / 60, (b - a) % 60 }'; }

configure() {
    local third_party="${MURMELA_THIRD_PARTY_DIR:-$build_dir/third_party}"
    "$root/scripts/third-party.sh" "$third_party"
    timed "$build_dir/cost-configure.log" cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE="${MURMELA_BUILD_TYPE:-Release}" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DMURMELA_THIRD_PARTY_DIR="$third_party"
    add_cpu
}

cold() {
    if [ -e "$build_dir" ]; then
        echo "$build_dir exists; a cold build needs a new folder" >&2
        exit 1
    fi
    mkdir -p "$build_dir"
    export CCACHE_DISABLE=1
}

case "$command" in
    run)
        cold
        start=$(now)
        configure
        timed "$build_dir/cost-build.log" cmake --build "$build_dir" --parallel 2 --target murmela
        add_cpu
        echo "run, cold, cores $cores: configure and build $(seconds "$start" "$(now)"), $(cpu_note)"
        ;;
    test)
        cold
        start=$(now)
        configure
        timed "$build_dir/cost-build.log" cmake --build "$build_dir" --parallel 2
        add_cpu
        built=$(now)
        echo "test, cold, cores $cores: configure and build $(seconds "$start" "$built"), $(cpu_note)"
        status=0
        pinned xvfb-run -a -s "-screen 0 1920x1080x24" \
            ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 600 >"$build_dir/cost-ctest.log" ||
            status=$?
        tail -n 4 "$build_dir/cost-ctest.log"
        echo "test, cold, cores $cores: tests $(seconds "$built" "$(now)"), in all $(seconds "$start" "$(now)")"
        exit $status
        ;;
    touch)
        file="$3"
        regex="$4"
        export CCACHE_DISABLE=1
        # Only the programs holding those tests, as a developer rebuilds to run them.
        listed=$(ctest --test-dir "$build_dir" --show-only=json-v1 -R "$regex" |
            jq -r '.tests[] | (.command // error("\(.name): its program is not built yet"))[0]')
        mapfile -t programs < <(sort -u <<<"$listed" | xargs realpath --relative-to="$build_dir")
        touch "$root/$file"
        start=$(now)
        timed /dev/null ninja -C "$build_dir" -j 2 "${programs[@]}"
        add_cpu
        built=$(now)
        pinned xvfb-run -a -s "-screen 0 1920x1080x24" \
            ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 600 -R "$regex" |
            tail -n 3
        echo "touch $file, cores $cores: rebuild $(seconds "$start" "$built") ($(cpu_note))," \
            "with its tests $(seconds "$start" "$(now)")"
        ;;
    steps)
        # .ninja_log: start and end (ms), mtime, output, command hash; a step with several outputs
        # appears once per output.
        awk -F'\t' 'NR > 1 && !seen[$1 FS $2 FS $5]++ {
            ms = $2 - $1; out = $4
            if (out ~ /\.gch$/) kind = "precompiled headers"
            else if (out ~ /_autogen\/timestamp$/) kind = "automoc"
            else if (out ~ /\.o$/) kind = "compiling"
            else if (out ~ /\.a$/) kind = "static libraries"
            else if (out ~ /_autogen\// || out ~ /\.rcc/ || out ~ /qrc_/) kind = "moc and rcc outputs"
            else kind = "linking"
            total[kind] += ms; count[kind]++; all += ms
        } END {
            for (k in total) printf "%-22s %7.1f CPU-min  %5d steps\n", k, total[k] / 60000, count[k]
            printf "%-22s %7.1f CPU-min\n", "all", all / 60000
        }' "$build_dir/.ninja_log" | sort -k2 -rn
        echo "slowest compiles:"
        awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { printf "%6.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$build_dir/.ninja_log" |
            sort -rn | head -n 8
        ;;
    *)
        sed -n '4,13p' "$0" >&2
        exit 2
        ;;
esac
