#!/usr/bin/env bash
# Puts the files of scripts/npm-files.txt into the folder given (the build's third_party/).
#   scripts/third-party.sh <folder>
# A file already there with the right SHA-256 is kept; the rest come from `npm pack` of the pinned
# package (no install, no package scripts), are checked against the committed hash and only then
# moved into place. Nothing is fetched when every file is there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:?usage: scripts/third-party.sh <folder>}"
manifest="$root/scripts/npm-files.txt"

sha_of() { sha256sum "$1" | cut -d' ' -f1; }

# The packages with at least one file missing or different.
declare -A wanted=()
while read -r sha package _ target; do
    if [ ! -f "$dest/$target" ] || [ "$(sha_of "$dest/$target")" != "$sha" ]; then
        wanted[$package]=1
    fi
done < <(grep -Ev '^\s*(#|$)' "$manifest")
[ ${#wanted[@]} -eq 0 ] && exit 0

if ! command -v npm >/dev/null; then
    echo "npm is missing: install Debian's npm (scripts/deps-debian.txt)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for package in "${!wanted[@]}"; do
    echo "Fetching $package"
    mkdir -p "$work/pack"
    tarball="$(cd "$work/pack" && npm pack --silent --ignore-scripts "$package" | tail -n 1)"
    entries="$(grep -Ev '^\s*(#|$)' "$manifest" | awk -v p="$package" '$2 == p')"
    # One pass over the archive for all of the package's files.
    unpacked="$work/unpacked"
    rm -rf "$unpacked" && mkdir -p "$unpacked"
    members=()
    while read -r _ _ source _; do members+=("package/${source#vocabulary:}"); done <<<"$entries"
    tar -xzf "$work/pack/$tarball" -C "$unpacked" "${members[@]}"
    while read -r sha _ source target; do
        candidate="$work/candidate"
        case "$source" in
            vocabulary:*)
                # The vocabulary is a base64 string in the package's script: line i is token i.
                grep -o 'PHVuaz4KPHM+Cjwvcz4K[A-Za-z0-9+/=]*' "$unpacked/package/${source#vocabulary:}" \
                    | head -n 1 | base64 -d >"$candidate"
                ;;
            *)
                cp "$unpacked/package/$source" "$candidate"
                ;;
        esac
        actual="$(sha_of "$candidate")"
        if [ "$actual" != "$sha" ]; then
            echo "$package: $source has SHA-256 $actual, expected $sha; nothing was kept" >&2
            exit 1
        fi
        mkdir -p "$(dirname "$dest/$target")"
        chmod 0644 "$candidate"
        mv -f "$candidate" "$dest/$target"
    done <<<"$entries"
    rm -f "$work/pack/$tarball"
done
