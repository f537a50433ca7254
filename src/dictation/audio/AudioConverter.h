#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

#include "platform/AudioInput.h"

namespace murmela {

// Turns captured audio of any rate, channel count and sample type into the recorder's format:
// 16 kHz, mono, signed 16-bit. Channels are averaged; the rate is changed by a polyphase
// windowed-sinc filter (Kaiser window) whose cut-off lies below both Nyquist frequencies, so
// content above 8 kHz is removed instead of folding back into speech. Keeps filter state from one
// buffer to the next; one instance per stream, used from one thread at a time.
class AudioConverter final
{
public:
    static constexpr int kTargetRate = 16000;

    // None when `input` cannot be converted: a rate outside 8-384 kHz, no channels or more than 32,
    // an unknown sample type.
    static std::unique_ptr<AudioConverter> create(const AudioBufferFormat &input);

    const AudioBufferFormat &inputFormat() const { return m_input; }

    // Appends to `out` the samples for `size` bytes of interleaved input. A trailing partial frame
    // is kept for the next call. Output lags the input by half the filter (at most a few ms).
    void convert(const char *data, qsizetype size, std::vector<qint16> &out);
    // Appends what the filter still holds, so that the output covers all input given so far.
    void flush(std::vector<qint16> &out);

    // Samples the filter reads around each output sample (for benchmarks and tests).
    int tapsPerOutput() const { return m_taps; }

private:
    explicit AudioConverter(const AudioBufferFormat &input);

    void appendMono(const char *frames, qsizetype frameCount);
    void resample(std::vector<qint16> &out, qint64 limit);
    float filtered(const float *window) const;
    static qint16 quantize(float value);

    AudioBufferFormat m_input;
    bool m_bypass = false;
    int m_up = 1; // output samples per `m_down` input samples
    int m_down = 1;
    int m_half = 0; // input samples on each side of an output instant
    int m_taps = 0;
    int m_rows = 0; // phase rows in m_table (plus one more when phases are interpolated)
    bool m_interpolate = false;
    std::vector<float> m_table;

    std::vector<float> m_pending; // mono input not consumed yet, with the filter's history first
    qsizetype m_position = 0; // index in m_pending of the sample at or before the next output
    qint64 m_phase = 0; // the next output lies m_phase / m_up samples after m_position
    qint64 m_inputCount = 0;
    qint64 m_outputCount = 0;
    QByteArray m_partialFrame;
};

} // namespace murmela
