#!/usr/bin/env bash
# Fails when code under src/ could send a POST that Qt writes again by itself: every request goes
# through AccountHttp's exchange or transfer, which write a POST once on a connection of its own.
# Outside src/account/AccountHttp* no file may call a network manager's sendCustomRequest() or
# post(), nor ask a transfer not to send once. Reads the sources only: needs no build.
#   scripts/test.d/post-once.sh <root> [<build_dir>]
set -euo pipefail

cd "$1"
own='^src/account/AccountHttp[A-Za-z]*\.(cpp|h)$'
failures=()
while IFS= read -r file; do
    [[ "$file" =~ $own ]] && continue
    # A manager's sending calls; a file without a network manager's header or the shared one has none
    # (NotificationCenter::post is no request).
    if grep -qE 'QNetworkAccessManager|AccountHttp::network\(\)|[^A-Za-z_]network\(\)' "$file"; then
        while IFS= read -r hit; do
            failures+=("$file:$hit")
        done < <(grep -nE '(\.|->)[[:space:]]*(post|sendCustomRequest)[[:space:]]*\(' "$file" \
            | grep -vE 'NotificationCenter|center\.post|\.post\(Q(String|Latin1)' || true)
    fi
    while IFS= read -r hit; do
        failures+=("$file:$hit")
    done < <(grep -nE 'sendCustomRequest[[:space:]]*\(|sendOnce[[:space:]]*=[[:space:]]*false' "$file" || true)
done < <(git ls-files 'src/*.cpp' 'src/*.h')

if [ ${#failures[@]} -gt 0 ]; then
    echo "A request sent past AccountHttp's exchange or transfer, where a POST may be written twice:" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "post-once: every request under src/ goes through AccountHttp's exchange or transfer"
