#pragma once

#include <QString>

namespace murmela {

// The notice of a recording whose microphone went away: where, as m:ss of the recording, and
// that what came before is kept. Every recorder that ends at the loss says it in these words.
class InputLostNotice final
{
public:
    InputLostNotice() = delete;

    /// "m:ss" of `ms` milliseconds of audio.
    static QString minutesSeconds(qint64 ms);
    /// The notice's body for a loss after `atMs` of audio.
    static QString body(qint64 atMs);
    /// Posts the notice (dictation issues).
    static void post(qint64 atMs);
};

} // namespace murmela
