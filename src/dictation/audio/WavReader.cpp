/*
 * Walks the chunks of a RIFF file held in memory until a "data" chunk follows a readable "fmt "
 * one. Each "fmt " chunk parsed on the way goes through isReadableFormat(), and a refusal ends the
 * whole read. Other chunks, and a "data" chunk met before the format, are stepped over.
 */
#include "dictation/audio/WavReader.h"

#include <algorithm>

#include <QtEndian>

namespace murmela::WavReader {

bool isReadableFormat(const AudioBufferFormat &format)
{
    return format.sampleRate >= kMinSampleRate && format.sampleRate <= kMaxSampleRate && format.channelCount >= 1
        && format.channelCount <= kMaxChannels && format.bytesPerSample() > 0;
}

std::optional<WavContents> read(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<AudioBufferFormat> format;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const quint16 encoding = qFromLittleEndian<quint16>(bytes.constData() + body);
            const quint16 bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            AudioBufferFormat read;
            read.channelCount = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            // The cap of 2^30 fits an int, so a huge declared rate cannot turn negative; the range
            // check below then refuses it.
            read.sampleRate
                = int(std::min<quint32>(qFromLittleEndian<quint32>(bytes.constData() + body + 4), 1u << 30));
            using Type = AudioBufferFormat::SampleType;
            if (encoding == 3 && bits == 32)
                read.sampleType = Type::float32;
            else if (encoding == 1 && bits == 8)
                read.sampleType = Type::uint8;
            else if (encoding == 1 && bits == 16)
                read.sampleType = Type::int16;
            else if (encoding == 1 && bits == 32)
                read.sampleType = Type::int32;
            if (!isReadableFormat(read))
                return std::nullopt;
            format = read;
        } else if (id == "data" && format) {
            // With 1000 bytes declared and 600 left, the 600 are returned.
            return WavContents {*format, bytes.mid(body, std::min(size, bytes.size() - body))};
        }
        // Chunk bodies are padded to an even length: a 5-byte body at 20 puts the next chunk at
        // 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace murmela::WavReader
