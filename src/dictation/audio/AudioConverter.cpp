/*
 * Mixes raw frames down to floats in m_pending, slides a filter window along them in resample(),
 * quantizes each result and erases the samples no later window needs. The constructor fixes the
 * rate ratio and computes the coefficient table once; filtered() then only picks or blends rows of
 * it. Input already at 16 kHz bypasses the filter. Position, phase and any split frame carry over
 * between convert() calls, so buffers must come in stream order, with flush() after the last one.
 */
#include "dictation/audio/AudioConverter.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "dictation/audio/WavReader.h"

namespace murmela {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Zero crossings of the sinc on each side and the Kaiser shape: about 80 dB of stop band.
constexpr double kZeroCrossings = 24.0;
constexpr double kKaiserBeta = 8.6;
// Cut-off as a share of the lower of the two Nyquist frequencies (7.2 kHz for 16 kHz output).
constexpr double kCutoffShare = 0.9;
// Beyond this many phases the table keeps 1024 rows and interpolates between them.
constexpr int kMaxPhaseRows = 1024;

// Modified Bessel function of order zero, the shape of the Kaiser window. It sums the power
// series, making each term from the one before by the factor (x / 2k)²; x = 0 gives 1.
double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

template <typename Sample> float sampleAt(const char *data, int index);

template <> float sampleAt<quint8>(const char *data, int index)
{
    // Unsigned samples rest at 128: 0 becomes -1, 128 becomes 0 and 255 becomes about 0.992.
    return (float(quint8(data[index])) - 128.0f) / 128.0f;
}

template <> float sampleAt<qint16>(const char *data, int index)
{
    qint16 value;
    // Copied out because the bytes need not be aligned for the sample type.
    std::memcpy(&value, data + index * 2, 2);
    return float(value) / 32768.0f;
}

template <> float sampleAt<qint32>(const char *data, int index)
{
    qint32 value;
    std::memcpy(&value, data + index * 4, 4);
    return float(double(value) / 2147483648.0);
}

template <> float sampleAt<float>(const char *data, int index)
{
    float value;
    std::memcpy(&value, data + index * 4, 4);
    // One NaN or infinity would spoil each output whose window covers it, so it counts as silence.
    // Finite values beyond ±1 are left for quantize() to clamp.
    return std::isfinite(value) ? value : 0.0f;
}

template <typename Sample>
void downmix(const char *frames, qsizetype frameCount, int channels, int frameBytes, std::vector<float> &out)
{
    // Averaging cannot exceed the loudest channel, but sound on one channel of two comes out at
    // half level: 0.5 and 0 give 0.25.
    const float scale = 1.0f / float(channels);
    for (qsizetype frame = 0; frame < frameCount; ++frame) {
        const char *base = frames + frame * frameBytes;
        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sum += sampleAt<Sample>(base, channel);
        out.push_back(sum * scale);
    }
}

} // namespace

std::unique_ptr<AudioConverter> AudioConverter::create(const AudioBufferFormat &input)
{
    // The filter's table grows with the rate: a rate no device gives is refused, not sized for.
    if (!WavReader::isReadableFormat(input))
        return nullptr;
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<AudioConverter>(new AudioConverter(input));
}

AudioConverter::AudioConverter(const AudioBufferFormat &input)
    : m_input(input)
{
    // In lowest terms, m_up outputs span m_down inputs: 48000 Hz gives 1 and 3, 44100 Hz gives 160
    // and 441, 16000 Hz gives 1 and 1.
    const int divisor = std::gcd(input.sampleRate, kTargetRate);
    m_up = kTargetRate / divisor;
    m_down = input.sampleRate / divisor;
    m_bypass = (m_up == 1 && m_down == 1);
    if (m_bypass)
        return;

    // The filter works in input samples: h(d) = g sinc(g d) w(d / W), g the cut-off over the input
    // Nyquist frequency, W the half-width holding kZeroCrossings zero crossings.
    const double cutoff = kCutoffShare * std::min(input.sampleRate, kTargetRate) / 2.0;
    const double g = 2.0 * cutoff / input.sampleRate;
    // At 48 kHz g is 0.3 and the half-width 80 samples, so 160 taps; at 44.1 kHz it is 73.5,
    // rounded up to 74, so 148 taps.
    const double width = kZeroCrossings / g;
    m_half = int(std::ceil(width));
    m_taps = 2 * m_half;
    m_interpolate = m_up > kMaxPhaseRows;
    const int phases = m_interpolate ? kMaxPhaseRows : m_up;
    // The extra row holds fraction 1, so that filtered() finds a following row even for the last
    // phases.
    m_rows = m_interpolate ? phases + 1 : phases;
    m_table.assign(size_t(m_rows) * m_taps, 0.0f);
    const double i0Beta = besselI0(kKaiserBeta);
    for (int row = 0; row < m_rows; ++row) {
        const double fraction = double(row) / phases;
        double sum = 0.0;
        std::vector<double> coefficients(m_taps);
        for (int tap = 0; tap < m_taps; ++tap) {
            // Tap `tap` multiplies the input sample that lies `d` samples before the output instant.
            const double d = fraction + m_half - 1 - tap;
            // Taps outside the window stay zero, which also keeps the square root's argument below
            // from going negative.
            const double u = d / width;
            if (std::abs(u) >= 1.0)
                continue;
            const double x = kPi * g * d;
            // At the centre tap of row 0 the quotient would be 0 / 0; its limit is 1.
            const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
            coefficients[tap] = g * sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - u * u)) / i0Beta;
            sum += coefficients[tap];
        }
        // Every phase passes DC at exactly unit gain.
        for (int tap = 0; tap < m_taps; ++tap)
            m_table[size_t(row) * m_taps + tap] = float(coefficients[tap] / sum);
    }
    // Silence stands in for what came before the stream: m_position starts on the first real
    // sample and its window at index 0.
    m_pending.assign(size_t(m_half - 1), 0.0f);
    m_position = m_half - 1;
}

qint16 AudioConverter::quantize(float value)
{
    // Full scale is lopsided: -1 fits as -32768, but +1 gives 32768 and must be clamped to 32767,
    // or the cast would wrap it to a loud negative sample.
    const long scaled = std::lrintf(value * 32768.0f);
    return qint16(std::clamp(scaled, -32768L, 32767L));
}

void AudioConverter::appendMono(const char *frames, qsizetype frameCount)
{
    const int channels = m_input.channelCount;
    const int frameBytes = m_input.bytesPerFrame();
    switch (m_input.sampleType) {
    case AudioBufferFormat::SampleType::uint8:
        downmix<quint8>(frames, frameCount, channels, frameBytes, m_pending);
        break;
    case AudioBufferFormat::SampleType::int16:
        downmix<qint16>(frames, frameCount, channels, frameBytes, m_pending);
        break;
    case AudioBufferFormat::SampleType::int32:
        downmix<qint32>(frames, frameCount, channels, frameBytes, m_pending);
        break;
    case AudioBufferFormat::SampleType::float32:
        downmix<float>(frames, frameCount, channels, frameBytes, m_pending);
        break;
    case AudioBufferFormat::SampleType::unknown:
        break;
    }
    m_inputCount += frameCount;
}

float AudioConverter::filtered(const float *window) const
{
    auto dot = [this, window](const float *row) {
        // Four partial sums: independent chains the compiler can keep in flight.
        float a = 0, b = 0, c = 0, d = 0;
        int tap = 0;
        for (; tap + 4 <= m_taps; tap += 4) {
            a += row[tap] * window[tap];
            b += row[tap + 1] * window[tap + 1];
            c += row[tap + 2] * window[tap + 2];
            d += row[tap + 3] * window[tap + 3];
        }
        // The tap count is even but not always a multiple of four: 8 kHz input has 54, which
        // leaves two here.
        for (; tap < m_taps; ++tap)
            a += row[tap] * window[tap];
        return (a + b) + (c + d);
    };
    if (!m_interpolate)
        return dot(m_table.data() + size_t(m_phase) * m_taps);
    // Blends the two rows around the exact phase. With m_up 16000, phase 15999 lies at 1023.936,
    // so row 1023 weighs 0.064 and row 1024 weighs 0.936.
    const double exact = double(m_phase) * kMaxPhaseRows / m_up;
    const int row = int(exact);
    const float weight = float(exact - row);
    const float *first = m_table.data() + size_t(row) * m_taps;
    return (1.0f - weight) * dot(first) + weight * dot(first + m_taps);
}

void AudioConverter::resample(std::vector<qint16> &out, qint64 limit)
{
    const qsizetype available = qsizetype(m_pending.size());
    // The window reaches m_half samples past m_position, so an output waits until that much later
    // input has come.
    while (m_position + m_half < available && m_outputCount < limit) {
        out.push_back(quantize(filtered(m_pending.data() + m_position - m_half + 1)));
        ++m_outputCount;
        // Advances by m_down / m_up input samples without rounding drift. From 44.1 kHz, phase 0
        // becomes 441: two samples on, phase 121; then 562: three on, phase 82.
        m_phase += m_down;
        m_position += m_phase / m_up;
        m_phase %= m_up;
    }
    // Keep only the history the next output needs.
    const qsizetype consumed = std::min(m_position - m_half + 1, available);
    if (consumed > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + consumed);
        m_position -= consumed;
    }
}

void AudioConverter::convert(const char *data, qsizetype size, std::vector<qint16> &out)
{
    const int frameBytes = m_input.bytesPerFrame();
    if (!m_partialFrame.isEmpty()) {
        const qsizetype missing = std::min<qsizetype>(frameBytes - m_partialFrame.size(), size);
        m_partialFrame.append(data, missing);
        data += missing;
        size -= missing;
        if (m_partialFrame.size() < frameBytes)
            return;
        // The member must be empty before the nested call, which would otherwise take up the same
        // frame again without end. Given exactly one frame, that call leaves no remainder.
        const QByteArray frame = std::exchange(m_partialFrame, QByteArray());
        convert(frame.constData(), frameBytes, out);
    }
    const qsizetype frames = size / frameBytes;
    if (size % frameBytes)
        m_partialFrame = QByteArray(data + frames * frameBytes, size % frameBytes);
    if (frames == 0)
        return;
    if (m_bypass) {
        const size_t start = m_pending.size();
        appendMono(data, frames);
        for (size_t i = start; i < m_pending.size(); ++i)
            out.push_back(quantize(m_pending[i]));
        // Without a filter m_pending is only scratch space, so nothing is left for flush() to
        // give.
        m_pending.clear();
        return;
    }
    appendMono(data, frames);
    resample(out, std::numeric_limits<qint64>::max());
}

void AudioConverter::flush(std::vector<qint16> &out)
{
    m_partialFrame.clear();
    if (m_bypass)
        return;
    // Outputs whose instants lie inside the input given so far: ceil(input × up ÷ down).
    const qint64 expected = (m_inputCount * m_up + m_down - 1) / m_down;
    const qint64 inputCount = m_inputCount;
    // Zeros stand in for the input after the end, enough for the last real sample's window; the
    // limit stops outputs that would lie in the padding. 100 frames at 48 kHz make 34 outputs in
    // all.
    m_pending.insert(m_pending.end(), size_t(m_half + 1), 0.0f);
    resample(out, expected);
    m_inputCount = inputCount;
}

} // namespace murmela
