#!/usr/bin/env bash
# Fails on an include or a link that points up the layers, naming its file and line.
#   scripts/test.d/layers.sh <root> [<build_dir>]
# The layers are the add_subdirectory() list of src/CMakeLists.txt, lowest first: CMake builds the
# modules from the same list. src/app/, the composition root added after it, stands above them all.
# A file in src/<module>/ may include its own module and those below it, and a module's libraries
# link only those; a library in a sub-folder (foundation/ui, dictation/session) belongs to its
# module. Within a module a ui/ folder stands above the module's other folders. tests/ and bench/
# may include anything. Reads the sources only: needs no build.
set -euo pipefail

cd "$1"
mapfile -t layers < <(sed -n 's/^add_subdirectory(\([a-z_][a-z_]*\))[[:space:]]*$/\1/p' src/CMakeLists.txt)
layers+=(app)
if [ ${#layers[@]} -lt 2 ]; then
    echo "layers: no add_subdirectory() list in src/CMakeLists.txt" >&2
    exit 1
fi

failures=()
for dir in src/*/; do
    module="$(basename "$dir")"
    [[ " ${layers[*]} " == *" $module "* ]] || failures+=("src/$module/: in no layer of src/CMakeLists.txt")
done

# The includes: grep gives "<file>:<line>:<text>" for each whose path starts with a folder name; awk
# keeps those naming a higher layer (or a ui/ folder from outside one) as "<file> <line> <included>
# <why>", then a last line "<files> <includes across modules>".
mapfile -t found < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z_]+/' src \
    | awk -v order="${layers[*]}" '
        BEGIN { n = split(order, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
        {
            first = index($0, ":"); file = substr($0, 1, first - 1); rest = substr($0, first + 1)
            second = index(rest, ":"); line = substr(rest, 1, second - 1); text = substr(rest, second + 1)
            match(text, /"[^"]+"/); included = substr(text, RSTART + 1, RLENGTH - 2)
            split(file, parts, "/"); from = parts[2]
            split(included, target, "/"); to = target[1]
            files[file] = 1
            if (!(to in rank))
                next
            if (to != from) {
                ++across
                if (rank[to] > rank[from])
                    print file, line, included, to " stands above " from
            } else if (file !~ /\/ui\// && included ~ /\/ui\//) {
                print file, line, included, "a ui/ folder stands above the rest of " from
            }
        }
        END { count = 0; for (f in files) ++count; print count, across + 0 }')

summary="${found[${#found[@]} - 1]}"
unset 'found[${#found[@]}-1]'
for entry in "${found[@]}"; do
    read -r file line included why <<<"$entry"
    # A path found beside the including file is that folder's own, whatever its first name.
    [ -e "$(dirname "$file")/$included" ] && continue
    failures+=("$file:$line: includes \"$included\": $why")
done
read -r files across <<<"$summary"

# The links: each murmela_add_module() block and target_link_libraries() call in src/, as
# "<file> <line> <target> <library> <why>" where the library is a module target of a higher layer,
# then a last line "<links>".
mapfile -t linked < <(find src -name CMakeLists.txt | sort | xargs awk -v order="${layers[*]}" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
    FNR == 1 { split(FILENAME, parts, "/"); module = parts[2]; open = 0 }
    {
        text = $0
        sub(/#.*/, "", text)
        if (!open) {
            if (match(text, /^[ \t]*murmela_add_module\(/))
                kind = "module"
            else if (match(text, /^[ \t]*target_link_libraries\(/))
                kind = "link"
            else
                next
            text = substr(text, RSTART + RLENGTH)
            open = 1; target = ""; section = kind == "link" ? "PUBLIC" : ""
        }
        closed = index(text, ")")
        if (closed)
            text = substr(text, 1, closed - 1)
        count = split(text, words, /[ \t]+/)
        for (w = 1; w <= count; ++w) {
            word = words[w]
            if (word == "")
                continue
            if (target == "") {
                target = kind == "module" ? "murmela_" word : word
                if (kind == "module")
                    moduleOf[target] = module
            } else if (word ~ /^(SOURCES|PUBLIC_LIBS|PRIVATE_LIBS|TESTS|TEST_DIR|TEST_LIBS|GUI_TESTS|NO_QT|PUBLIC|PRIVATE|INTERFACE)$/) {
                section = word
            } else if (section ~ /^(PUBLIC_LIBS|PRIVATE_LIBS|PUBLIC|PRIVATE|INTERFACE)$/ && word ~ /^murmela_/) {
                ++links; from[links] = target; to[links] = word; where[links] = FILENAME " " FNR
            }
        }
        if (closed)
            open = 0
    }
    END {
        for (i = 1; i <= links; ++i) {
            if (!(from[i] in moduleOf) || !(to[i] in moduleOf))
                continue
            if (rank[moduleOf[to[i]]] > rank[moduleOf[from[i]]])
                print where[i], from[i], to[i], moduleOf[to[i]] " stands above " moduleOf[from[i]]
        }
        print links + 0
    }')
links="${linked[${#linked[@]} - 1]}"
unset 'linked[${#linked[@]}-1]'
for entry in "${linked[@]}"; do
    read -r file line target library why <<<"$entry"
    failures+=("$file:$line: $target links $library: $why")
done

if [ ${#failures[@]} -gt 0 ]; then
    echo "Against the layers (lowest first: ${layers[*]}):" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
fi
ordered="${layers[*]}"
echo "layers: $files files under src/ ($across includes across modules) and $links links of its libraries" \
    "point down ${ordered// / < }"
