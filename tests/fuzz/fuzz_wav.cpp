// WAV files as the self-test and the on-device engine read them, then through the converter.
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "base/Error.h"
#include "dictation/audio/AudioConverter.h"
#include "dictation/audio/WavReader.h"
#include "dictation/engines/WavPcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto wav = murmela::WavReader::read(bytes)) {
        if (!murmela::WavReader::isReadableFormat(wav->format))
            __builtin_trap();
        if (const auto converter = murmela::AudioConverter::create(wav->format)) {
            std::vector<qint16> out;
            // In two pieces, as a recording arrives: the cut may split a frame.
            const qsizetype half = wav->data.size() / 2;
            converter->convert(wav->data.constData(), half, out);
            converter->convert(wav->data.constData() + half, wav->data.size() - half, out);
            converter->flush(out);
        }
    }

    // The engine's reader takes a path: the bytes go through a file in memory.
    static const int file = ::memfd_create("fuzz-wav", 0);
    if (::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != ssize_t(size))
        return 0;
    try {
        murmela::readWavPcm16(QStringLiteral("/proc/self/fd/%1").arg(file), QStringLiteral("fuzz"));
    } catch (const murmela::Error &) {
    }
    return 0;
}
