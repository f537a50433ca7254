#!/usr/bin/env bash
# Fuzzes murmela_polish for 60 s: the polish library alone, built with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer in <build_dir>/fuzz. Exits non-zero on any finding.
#   scripts/test.d/polish-fuzz.sh <root> <build_dir>
set -euo pipefail

root="$(cd "$1" && pwd)"
fuzz_dir="$2/fuzz"
seconds="${MURMELA_FUZZ_SECONDS:-60}"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
mkdir -p "$fuzz_dir"
if [ ! -f "$fuzz_dir/build.ninja" ]; then
    cmake -S "$root/src/polish" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMURMELA_POLISH_FUZZ=ON >"$fuzz_dir/configure.log" 2>&1 \
        || { cat "$fuzz_dir/configure.log"; exit 1; }
fi
cmake --build "$fuzz_dir" --target fuzz_polish >"$fuzz_dir/build.log" 2>&1 || { cat "$fuzz_dir/build.log"; exit 1; }

# Seeds: fields are separated by NUL bytes (raw, before-text, then tagged list entries).
corpus="$fuzz_dir/corpus"
mkdir -p "$corpus"
printf 'um hello I am here and I like latex\0Hi,\0\005LaTeX\0\001sig\001Best,\nAnna' >"$corpus/seed-en"
printf 'ну короче я думаю что это правда\0\0\002\000\010привет\0\002\011\020мир\0\004' >"$corpus/seed-ru"
printf 'like, it was, like, huge,\0\001\0\003\0\001addr\0\001\001\001' >"$corpus/seed-fillers"
printf 'send \360\237\230\200 \300\257 now\0\377' >"$corpus/seed-bytes"
printf 'first we plan comma second, i mean third period the period of time at 3.5 x.com\0Done.' >"$corpus/seed-format"
printf 'read docs.qt.io/qt-6/qstring.html,example.com:8080/a.b done.next ok.so e.g. my page\0\0\001my page\001cal.example.com/anna.b' \
    >"$corpus/seed-hosts"
printf 'встретимся в пять, нет во вторник точка во-первых\0\0\002\000\010встретимся в пять\0\002\011\020нет во вторник' \
    >"$corpus/seed-correct"

log="$fuzz_dir/fuzz.log"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if ! "$fuzz_dir/fuzz_polish" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$fuzz_dir/" "$corpus" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "polish fuzz: FINDING (input saved under $fuzz_dir/, log $log)"
    exit 1
fi
runs="$(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
echo "polish fuzz: ${seconds} s, ${runs:-?} inputs, no findings"
