#!/usr/bin/env bash
# A sample of the fault walker (tests/faults): each action of the real murmela with every k-th of
# its write-like calls failed in turn, k per action so that the sample adds about 4 minutes on two
# cores. Fails on any point where something was lost or not told. The full walk:
# scripts/dev.sh faults [ACTION...].
#   scripts/test.d/faults.sh <root> [<build_dir>]
set -euo pipefail

root="$1"
build_dir="${2:-$root/build}"
walker="$build_dir/tests/faults/murmela_faultwalker"
if [ ! -x "$walker" ]; then
    echo "faults: $walker is not built" >&2
    exit 1
fi
# Calls counted per action here (they vary by a few from run to run): clipboard 152, theme 143,
# typed-note 193, link-note 197, voice-library 423, sign-in 132, meeting 384, self-question 138,
# mind-capture 128, clipboard-note 149, compose-generate 138. A point costs two starts of murmela
# and the action twice (10 to 60 s, the dictation and the meeting in real time): k above the count
# walks the first call alone, the action's first write, which is where most findings have been.
sample=(clipboard:1000 theme:1000 typed-note:1000 link-note:1000 voice-library:1000 sign-in:1000 meeting:1000
    self-question:1000 mind-capture:1000 clipboard-note:1000 compose-generate:1000)
started=$SECONDS
status=0
QT_QPA_PLATFORM=xcb "$walker" "${sample[@]}" || status=$?
echo "faults: the sample took $((SECONDS - started)) s"
exit $status
