/*
 * Turns a WAV recording into the samples a decoder takes. readWavPcm16 loads the whole file, walks
 * its RIFF chunks and copies out the data chunk, provided an accepted format chunk came before it;
 * readDecoderInput then has ClosingSilence complete those samples in place.
 */
#include "dictation/engines/WavPcm.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "base/Error.h"
#include "dictation/audio/ClosingSilence.h"

namespace murmela {

std::vector<std::int16_t> readWavPcm16(const QString &path, const QString &domain)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(domain, 10, QStringLiteral("Cannot read the recording ") + QFileInfo(path).fileName());
    const QByteArray bytes = file.readAll();
    const auto u16 = [&](qsizetype at) { return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const Error unsupported(domain, 11, QStringLiteral("The recording is not 16 kHz mono 16-bit PCM WAV"));
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        throw unsupported;
    bool formatOk = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qsizetype(u32(at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            formatOk = u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == 16000 && u16(body + 14) == 16;
        } else if (id == "data") {
            if (!formatOk)
                throw unsupported;
            // The smaller of the declared size and the bytes left, halved to whole samples: a
            // declared 100 with 7 bytes left gives 3 samples, and the odd byte is dropped.
            const qsizetype available = std::min(size, bytes.size() - body) / 2;
            std::vector<std::int16_t> samples(size_t(std::max<qsizetype>(available, 0)));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = std::int16_t(u16(body + qsizetype(i) * 2));
            return samples;
        }
        // RIFF pads odd chunks to an even length, so a 5-byte body at 20 leads to the next header
        // at 26; without the pad byte every later header would be misread.
        at = body + size + (size & 1);
    }
    throw unsupported;
}

std::vector<std::int16_t> readDecoderInput(const QString &path, const QString &domain)
{
    std::vector<std::int16_t> samples = readWavPcm16(path, domain);
    ClosingSilence::complete(samples, 16000);
    return samples;
}

} // namespace murmela
