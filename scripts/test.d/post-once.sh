#!/usr/bin/env bash
# Fails when code under src/ could send a request that Qt writes again by itself: Qt sends a GET,
# PUT, DELETE (any request whose body it can rewind) a second time on a new connection when a kept
# one closes before the answer, and the service may have taken the first. Every HTTP request goes
# through AccountHttp's exchange or transfer, which write it once on a connection of its own,
# whatever its method. So outside src/account/AccountHttp* no file may name a network manager or a
# network request (the only ways to send one with Qt: get, put, post, head, deleteResource,
# sendCustomRequest), nor use the shared manager. WebSockets (one handshake, reconnected by their
# owner) and local sockets are no such requests. Reads the sources only: needs no build.
#   scripts/test.d/post-once.sh <root> [<build_dir>]
set -euo pipefail

cd "$1"
own='^src/account/AccountHttp[A-Za-z]*\.(cpp|h)$'
failures=()
while IFS= read -r file; do
    [[ "$file" =~ $own ]] && continue
    names='QNetworkAccessManager|QNetworkRequest|AccountHttp::network\(\)|sendCustomRequest|deleteResource|QHttpMultiPart'
    # A WebSocket's handshake is made from a network request of its own.
    grep -q 'QWebSocket' "$file" && names='QNetworkAccessManager|AccountHttp::network\(\)|sendCustomRequest|deleteResource|QHttpMultiPart'
    while IFS= read -r hit; do
        failures+=("$file:$hit")
    done < <(grep -nE "$names" "$file" || true)
done < <(git ls-files 'src/*.cpp' 'src/*.h')

if [ ${#failures[@]} -gt 0 ]; then
    echo "A request sent past AccountHttp's exchange or transfer, where Qt may write it twice:" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "post-once: every request under src/ goes through AccountHttp's exchange or transfer"
