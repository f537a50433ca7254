#include "meetings/store/MeetingAudioStore.h"

#include <optional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "dictation/audio/AudioRecorder.h"

namespace murmela {

namespace {

constexpr int kBytesPerSecond = 32000;
constexpr qint64 kChunk = 1 << 20;

struct WavLayout
{
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 byteRate = 0;
    qint64 dataOffset = 0;
    qint64 dataSize = 0; // what the file holds, whatever the header says

    bool isRecorderFormat() const { return format == 1 && channels == 1 && sampleRate == 16000 && bitsPerSample == 16; }
};

// Walks the chunks up to "data"; none when the file is no RIFF WAVE with "fmt " before "data".
std::optional<WavLayout> layoutOf(QFile &file)
{
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavLayout layout;
    bool haveFormat = false;
    qint64 position = 12;
    const qint64 size = file.size();
    while (position + 8 <= size) {
        file.seek(position);
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return std::nullopt;
        const qint64 chunkSize = qFromLittleEndian<quint32>(head.constData() + 4);
        if (head.startsWith("fmt ")) {
            const QByteArray fmt = file.read(16);
            if (fmt.size() < 16)
                return std::nullopt;
            layout.format = qFromLittleEndian<quint16>(fmt.constData());
            layout.channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            layout.sampleRate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
            layout.byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            layout.bitsPerSample = qFromLittleEndian<quint16>(fmt.constData() + 14);
            haveFormat = true;
        } else if (head.startsWith("data")) {
            if (!haveFormat)
                return std::nullopt;
            layout.dataOffset = position + 8;
            // A header not yet patched says 0; the bytes on disk are what was recorded.
            const qint64 onDisk = size - layout.dataOffset;
            layout.dataSize = chunkSize == 0 ? onDisk : std::min(chunkSize, onDisk);
            return layout;
        }
        position += 8 + chunkSize + (chunkSize & 1);
    }
    return std::nullopt;
}

Error storeError(const QString &text)
{
    return Error(QStringLiteral("MeetingAudioStore"), 1, text);
}

} // namespace

QString MeetingAudioStore::directory()
{
    const QString folder = QDir(Paths::dataDir()).filePath(QStringLiteral("meetings"));
    Paths::ensureDir(folder);
    return folder;
}

QString MeetingAudioStore::segmentsDirectory(const QString &sessionID)
{
    return QDir(directory()).filePath(QStringLiteral("segments/") + sessionID);
}

bool MeetingAudioStore::isUsableID(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(u'/')
        && !id.contains(QChar(0)) && id.size() <= 200;
}

MeetingAudioStore::Ingested MeetingAudioStore::ingestSegments(const QStringList &segments, const QString &id)
{
    if (!isUsableID(id))
        throw storeError(QStringLiteral("The recording's id cannot name a file."));
    QList<std::pair<QString, WavLayout>> parts;
    qint64 total = 0;
    for (const QString &path : segments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw storeError(QStringLiteral("A part of the recording cannot be read: ") + file.errorString());
        const std::optional<WavLayout> layout = layoutOf(file);
        if (!layout || !layout->isRecorderFormat())
            throw storeError(QStringLiteral("A part of the recording is not a 16 kHz mono WAV file."));
        parts.append({path, *layout});
        total += layout->dataSize;
    }
    if (total > AudioRecorder::kMaxPcmBytes)
        throw storeError(QStringLiteral("The recording is too long for one WAV file."));

    const QString relpath = id + QStringLiteral(".wav");
    QSaveFile out(QDir(directory()).filePath(relpath));
    if (!PrivateFiles::openForWriting(out))
        throw storeError(QStringLiteral("The recording cannot be saved: ") + out.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto write = [&](const QByteArray &bytes) {
        hash.addData(bytes);
        if (out.write(bytes) != bytes.size())
            throw storeError(QStringLiteral("The recording cannot be saved: ") + out.errorString());
    };
    write(AudioRecorder::wavHeader(quint32(total)));
    for (const auto &[path, layout] : parts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(layout.dataOffset))
            throw storeError(QStringLiteral("A part of the recording cannot be read: ") + file.errorString());
        for (qint64 left = layout.dataSize; left > 0;) {
            const QByteArray bytes = file.read(std::min(left, kChunk));
            if (bytes.isEmpty())
                throw storeError(QStringLiteral("A part of the recording ended early."));
            write(bytes);
            left -= bytes.size();
        }
    }
    if (!out.commit())
        throw storeError(QStringLiteral("The recording cannot be saved: ") + out.errorString());
    return {relpath, total * 1000 / kBytesPerSecond, QString::fromLatin1(hash.result().toHex())};
}

qint64 MeetingAudioStore::durationMilliseconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<WavLayout> layout = layoutOf(file);
    if (!layout || layout->format != 1 || layout->byteRate <= 0)
        return 0;
    return layout->dataSize * 1000 / layout->byteRate;
}

} // namespace murmela
