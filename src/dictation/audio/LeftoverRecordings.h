#pragma once

#include <QString>

namespace murmela {

// The recordings that copies which ended during a dictation (killed while recording or
// transcribing) left in the temporary folder. At start, each of ours that no running copy owns
// (RecordingOwnership; one without an owner once nothing has written it for kUnownedIdleSecs) is
// repaired, its header sizes taken from the file's length, then moved into the kept folder (0700,
// files 0600) when it holds speech and deleted when it does not. Blocking file work: call it off
// the main thread.
class LeftoverRecordings final
{
public:
    LeftoverRecordings() = delete;

    // A recording without an owner is older than any dictation in progress: the longest
    // recording is 20 minutes of steady writes, its transcription at most 6 more.
    static constexpr qint64 kUnownedIdleSecs = 30 * 60;
    // Speech: at least this many 20 ms frames whose RMS reaches kSpeechRms, anywhere in the file.
    static constexpr int kSpeechFrames = 10;
    static constexpr int kSpeechRms = 200; // of 32767: about -44 dBFS, above a quiet room's hiss

    struct Outcome
    {
        int kept = 0;
        int removed = 0;
        QString folder; // where the kept ones are
    };

    static Outcome recover(const QString &temporaryFolder, const QString &keptFolder);
    // Sets the RIFF and data sizes of a 16 kHz mono 16-bit WAV from its length; false when the
    // file is not such a WAV.
    static bool repairHeader(const QString &path);
    // Whether the samples after the 44-byte header hold speech (see kSpeechFrames); reads only
    // until it knows.
    static bool holdsSpeech(const QString &path);
};

} // namespace murmela
