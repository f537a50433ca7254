#!/usr/bin/env bash
# Fuzzes the decoders that read outside input for a few seconds each (MURMELA_DECODER_FUZZ_SECONDS,
# default 5): WAV files with the converter, links and single-instance messages, access tokens, the
# account service's records, config.json, defaults.json, the notes sync data, and the page reader
# and the rebuild that the repair of a damaged database runs. Built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in <build_dir>/fuzz-decoders; exits non-zero on
# any finding.
#   scripts/test.d/decoders-fuzz.sh <root> <build_dir> [target...]
set -euo pipefail

root="$(cd "$1" && pwd)"
fuzz_dir="$2/fuzz-decoders"
shift 2
seconds="${MURMELA_DECODER_FUZZ_SECONDS:-5}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_wav fuzz_links fuzz_jwt fuzz_account_records fuzz_config fuzz_defaults
    fuzz_notes_records fuzz_sqlite_pages fuzz_sqlite_salvage)

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
mkdir -p "$fuzz_dir"
if [ ! -f "$fuzz_dir/build.ninja" ]; then
    cmake -S "$root/tests/fuzz" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$fuzz_dir/configure.log" 2>&1 \
        || { cat "$fuzz_dir/configure.log"; exit 1; }
fi
cmake --build "$fuzz_dir" --target "${targets[@]}" >"$fuzz_dir/build.log" 2>&1 || { cat "$fuzz_dir/build.log"; exit 1; }

# Seeds, one folder per target; the corpus grows in the same folder from run to run.
seed() { mkdir -p "$fuzz_dir/corpus/$1" && printf "$3" >"$fuzz_dir/corpus/$1/seed-$2"; }
wav_header() { # channels(2 octal bytes) rate(4) encoding(2) bits(2)
    printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000%s%s%s\000\000\000\000\004\000%sdata\010\000\000\000' "$3" "$1" "$2" "$4"
}
mkdir -p "$fuzz_dir/corpus/fuzz_wav"
{ wav_header '\001\000' '\200\076\000\000' '\001\000' '\020\000'; printf '\001\000\377\177\000\200\012\000'; } \
    >"$fuzz_dir/corpus/fuzz_wav/seed-16k-mono"
{ wav_header '\002\000' '\104\254\000\000' '\003\000' '\040\000'; printf '\000\000\200\077\000\000\200\277'; } \
    >"$fuzz_dir/corpus/fuzz_wav/seed-44k-stereo-float"
{ wav_header '\006\000' '\200\273\000\000' '\001\000' '\010\000'; printf 'LIST\004\000\000\000abcd\200\200\200\200\200\200'; } \
    >"$fuzz_dir/corpus/fuzz_wav/seed-48k-6ch-u8"
seed fuzz_links deeplink '\001murmela://notes/save?text=hello%%20world%%26more'
seed fuzz_links userinfo '\001murmela://user:pw@mind/add?url=https://a.example/x&notebook=Reading#f'
seed fuzz_links message '\000{"name":"murmela.showPrimaryWindow","urls":["murmela://self/ask?text=a%%20b&mode=plan","murmela://graph"],"service":"ask-self"}'
seed fuzz_jwt token 'eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjE3MDAwMDAwMDB9.c2ln'
seed fuzz_jwt text 'a.b'
seed fuzz_account_records note '{"id":"n1","title":"Plan","body":"x","folder_id":null,"updated_at":"2026-01-02T03:04:05Z","version":3}'
seed fuzz_account_records snapshot '{"folders":[{"id":"f1","name":"Team"}],"notes":[]}'
seed fuzz_account_records security '{"counts":{"devices":2},"devices":[{"id":"d","name":"laptop","last_seen_at":"2026-01-01T00:00:00Z"}]}'
seed fuzz_config config '{"schema_version":3,"engine_mode":"auto","ui_theme":"dark","hotkey":{"key_code":61,"modifiers":0},"hud":{"x":1.5,"visible":true}}'
seed fuzz_config empty '{}'
seed fuzz_notes_records payload '{"folders":[{"id":"f","name":"W","icon":"folder","sort_order":1,"is_system":false,"updated_at":"2025-03-14T09:26:53Z"}],"tags":[],"notes":[{"id":"n","folder_id":"f","title":"","body":"b","checklist_json":"[]","blocks_json":"[]","pinned":false,"created_at":"2025-03-14T09:26:53Z","updated_at":"2025-03-14T09:26:53Z","tag_ids":["t"]}],"reminders":[{"id":"r","note_id":"n","remind_text":"x","remind_at":"2025-03-15T08:00:00Z","channels":["email"],"location_lat":1.5}]}'
seed fuzz_notes_records blocks '[{"type":"paragraph","text":"a/b"},{"type":"image","attachment_id":"i","caption":"c"},{"type":"canvas","items_canvas":[{"id":"s","kind":"sticky","x":1,"y":2.5,"w":3,"h":4,"text":"t"},{"id":"bad","kind":"image","x":0}]},{"type":"checklist","items":[{"id":"c","text":"l","checked":true,"remind_at":"9"}]}]'
# The database fuzzers patch a sound image of their own: an input of offset, length and bytes.
seed fuzz_sqlite_pages header '\004\000\010\132\132\132\132\132\132\132\132'
seed fuzz_sqlite_pages cells '\001\360\004\377\377\000\001'
seed fuzz_sqlite_pages nan-real '\003\356\116\377\377\377\377\321'
seed fuzz_sqlite_salvage header '\002\000\010\132\132\132\132\132\132\132\132'
seed fuzz_sqlite_salvage cells '\003\360\004\377\377\000\001'
seed fuzz_sqlite_salvage cell-at-header '\002\010\002\000\000\000\067\132\132\132'
seed fuzz_defaults defaults '{"murmela.window.main":{"string":"1 2 3 4"},"micEverGranted":{"bool":true},"n":{"int64":5},"l":{"list":[{"int":1},{"stringList":["a"]}]},"m":{"map":{"k":{"double":0.5}}},"b":{"bytes":"AAE="},"v":{"variant":"AAAACgAAAAAA"},"i":{"iniText":"true"}}'

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
    log="$fuzz_dir/$target.log"
    if ! "$fuzz_dir/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$fuzz_dir/$target-" "$fuzz_dir/corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target: FINDING (input saved under $fuzz_dir/$target-*, log $log)"
        status=1
        continue
    fi
    runs="$(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    echo "$target: ${seconds} s, ${runs:-?} inputs, no findings"
done
exit $status
