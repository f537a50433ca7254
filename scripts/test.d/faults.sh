#!/usr/bin/env bash
# A sample of the fault walker (tests/faults): each action of the real murmela with every k-th of
# its write-like calls failed in turn, k per action so that the sample adds about 4 minutes on two
# cores (counts and times in tests/faults/README.md). Fails on any point where something was lost
# or not told. The full walk: scripts/dev.sh faults [ACTION...].
#   scripts/test.d/faults.sh <root> [<build_dir>]
set -euo pipefail

root="$1"
build_dir="${2:-$root/build}"
walker="$build_dir/tests/faults/murmela_faultwalker"
if [ ! -x "$walker" ]; then
    echo "faults: $walker is not built" >&2
    exit 1
fi
started=$SECONDS
status=0
QT_QPA_PLATFORM=xcb "$walker" clipboard:80 theme:75 typed-note:100 link-note:100 voice-library:220 sign-in:70 \
    self-question:70 mind-capture:65 || status=$?
echo "faults: the sample took $((SECONDS - started)) s"
exit $status
