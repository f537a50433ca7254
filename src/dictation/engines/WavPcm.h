#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace murmela {

// The samples of a 16 kHz mono 16-bit PCM WAV file, as the recorder writes it. A data chunk whose
// size runs past the end of the file (a recorder that stopped early) gives what is there. Throws
// Error in `domain` (10: unreadable, 11: another format).
std::vector<std::int16_t> readWavPcm16(const QString &path, const QString &domain);

// What a decoder is given of the recording at `path`, the one way in for every backend: its
// samples, ending in the quiet that lets the model close the last utterance (ClosingSilence).
std::vector<std::int16_t> readDecoderInput(const QString &path, const QString &domain);

} // namespace murmela
