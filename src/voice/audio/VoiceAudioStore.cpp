/*
 * Keeps the audio files of the voice folder: recordings are copied in, several can be joined into
 * one M4A, and durations, peaks and sizes are read back. Relative names pass through filePath,
 * which confines them to the folder, and callers treat its empty result as a refused name.
 * ingestWAV and concatenate build their file completely before it takes its final name. ingestWAV
 * also describes its copy, while concatenate returns only a path, so its caller asks
 * durationMilliseconds for the length.
 */
#include "voice/audio/VoiceAudioStore.h"

#include <algorithm>
#include <cstdlib>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include "base/AtomicFile.h"
#include "base/FaultPoints.h"
#include "base/Paths.h"
#include "voice/audio/AudioComposer.h"

namespace murmela::VoiceAudioStore {

namespace {

// The length of a WAV header whose 16-byte format chunk is followed directly by the data chunk.
// recorderDataBytes verifies that layout; waveformPeaks assumes it.
constexpr qint64 kHeaderBytes = 44;
// 16000 samples a second, one channel, 2 bytes a sample.
constexpr qint64 kBytesPerSecond = 32000;
constexpr qint64 kCopyChunk = 256 * 1024;
// Ends in ".m4a" so that the pattern in sweepOrphanedJoins finds unfinished joins as well as
// finished ones.
constexpr const char *kJoiningSuffix = ".joining.m4a";

Error fileError(const QString &what, const QFile &file)
{
    return Error(
        QStringLiteral("VoiceAudioStore"), int(file.error()), what + QStringLiteral(": ") + file.errorString());
}

// The data bytes of a recorder's WAV (16 kHz mono 16-bit PCM), from its header; none when the
// header is not one. A header whose sizes were never written (a recording cut short) counts the
// bytes after it.
std::optional<qint64> recorderDataBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A shorter file gives fewer bytes, so the size is tested first; the fixed offsets read below
    // would otherwise lie outside the buffer.
    const QByteArray header = file.read(kHeaderBytes);
    // "data" at byte 36 rules out a longer format chunk or another chunk in between. Such a WAV is
    // still valid, and durationMilliseconds leaves it to the composer.
    if (header.size() < kHeaderBytes || !header.startsWith("RIFF") || header.mid(8, 8) != "WAVEfmt "
        || header.mid(36, 4) != "data")
        return std::nullopt;
    const auto u16 = [&header](int at) { return qFromLittleEndian<quint16>(header.constData() + at); };
    const auto u32 = [&header](int at) { return qFromLittleEndian<quint32>(header.constData() + at); };
    // In order: format tag 1 (PCM), one channel, the sample rate and the bits per sample.
    // kBytesPerSecond holds only for this combination.
    if (u16(20) != 1 || u16(22) != 1 || u32(24) != 16000 || u16(34) != 16)
        return std::nullopt;
    const qint64 after = file.size() - kHeaderBytes;
    const qint64 stated = u32(40);
    // A stated size beyond the end of the file is cut to what is there: 64000 stated with 32000
    // bytes present counts as 32000, one second.
    return stated > 0 ? std::min(stated, after) : after;
}

} // namespace

QString directoryPath()
{
    const QString folder = QDir(Paths::dataDir()).filePath(QStringLiteral("voice"));
    Paths::ensureDir(folder);
    return folder;
}

QString filePath(const QString &relpath)
{
    if (relpath.isEmpty())
        return {};
    return Paths::resolveInside(directoryPath(), relpath);
}

VoiceIngestResult ingestWAV(const QString &source, const QString &id)
{
    const QString name = id + QStringLiteral(".wav");
    const QString destination = filePath(name);
    if (destination.isEmpty())
        throw Error(QStringLiteral("VoiceAudioStore"), 1, QStringLiteral("The item id names no file of the folder."));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("The recording cannot be read"), in);
    // An earlier copy stays until the new one is complete.
    AtomicFile out(destination);
    if (!out.open())
        throw Error(
            QStringLiteral("VoiceAudioStore"), 2, QStringLiteral("The copy cannot be made: ") + out.errorString());
    // The digest is taken from the bytes as they are copied: the file is read once.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        // An empty chunk alone does not tell a failed read from the end of the file, so the error
        // is asked too. The throw follows after the loop.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        hash.addData(chunk);
        if (!out.write(chunk))
            throw Error(QStringLiteral("VoiceAudioStore"), 2,
                QStringLiteral("The copy cannot be written: ") + out.errorString());
    }
    // Must come before commit, or a partly read recording would replace an earlier complete copy.
    if (in.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("The copy cannot be completed"), in);
    if (!out.commit())
        throw Error(
            QStringLiteral("VoiceAudioStore"), 2, QStringLiteral("The copy cannot be completed: ") + out.errorString());
    VoiceIngestResult result;
    result.relpath = name;
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    // Measured on the copy, which has its final name only after the commit.
    result.durationMS = durationMilliseconds(destination);
    return result;
}

void deleteFile(const QString &relpath)
{
    const QString path = filePath(relpath);
    if (!path.isEmpty())
        QFile::remove(path);
}

qint64 totalBytes()
{
    const QDir folder(directoryPath());
    if (!folder.exists())
        return 0;
    qint64 total = 0;
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Subfolders count as 0 and are not descended into; hidden files are included.
    for (const QFileInfo &entry : entries)
        total += entry.isFile() ? entry.size() : 0;
    return total;
}

qint64 fileBytes(const QString &relpath)
{
    const QString path = filePath(relpath);
    // QFileInfo gives size 0 for a file that does not exist, so a missing file needs no case of
    // its own.
    return path.isEmpty() ? 0 : QFileInfo(path).size();
}

QString concatenate(const QStringList &sources, const QString &destRelpath)
{
    const QString destination = filePath(destRelpath);
    if (destination.isEmpty())
        throw VoiceAudioError(VoiceAudioError::Code::composeFailed);
    const QFileInfo info(destination);
    // Only the last extension is exchanged: "a.b.wav" becomes "a.b.m4a".
    const QString output = info.dir().filePath(info.completeBaseName() + QStringLiteral(".m4a"));
    // QFile::rename does not overwrite, so the final name has to be free before the join is
    // renamed. When both names are equal, the second pass finds nothing to remove.
    for (const QString &stale : {destination, output}) {
        if (QFileInfo::exists(stale) && !QFile::remove(stale))
            throw VoiceAudioError(VoiceAudioError::Code::composeFailed,
                QStringLiteral("An earlier file of the join cannot be replaced."));
    }
    const QString partial = info.dir().filePath(info.completeBaseName() + QLatin1String(kJoiningSuffix));
    QFile::remove(partial);
    try {
        AudioComposer::shared().compose(sources, partial);
    } catch (...) {
        // The composer's own error goes on to the caller unchanged once the partial file is gone.
        QFile::remove(partial);
        throw;
    }
    FaultPoints::killAt("voice-join-composed");
    // The existence test also covers a composer that returned without an error but wrote nothing.
    if (!QFileInfo::exists(partial) || !QFile::rename(partial, output)) {
        QFile::remove(partial);
        throw VoiceAudioError(VoiceAudioError::Code::composeFailed);
    }
    return output;
}

int sweepOrphanedJoins(const QSet<QString> &owned, const QDateTime &startedBefore)
{
    const QDir folder(directoryPath());
    int removed = 0;
    // Only M4A files are looked at, so the WAV copies made by ingestWAV are never candidates here.
    const QFileInfoList joins = folder.entryInfoList({QStringLiteral("*.m4a")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : joins) {
        // A join of this run may be under way: only what an earlier run left is swept.
        if (owned.contains(file.fileName()) || file.lastModified() >= startedBefore)
            continue;
        if (QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

qint64 durationMilliseconds(const QString &path)
{
    // Multiplying first keeps the milliseconds: 48000 bytes give 48000000 / 32000 = 1500.
    if (const std::optional<qint64> bytes = recorderDataBytes(path))
        return *bytes * 1000 / kBytesPerSecond;
    return AudioComposer::shared().durationMilliseconds(path);
}

QList<float> waveformPeaks(const QString &wavPath, int buckets)
{
    QList<float> peaks;
    QFile file(wavPath);
    if (buckets < 1 || !file.open(QIODevice::ReadOnly) || file.size() <= kHeaderBytes || !file.seek(kHeaderBytes))
        return peaks;
    const qint64 samples = (file.size() - kHeaderBytes) / 2;
    if (samples < 1)
        return peaks;
    // 1000 samples in 64 buckets give 15 each, so 960 are used and the last 40 ignored. With 10
    // samples the minimum of 1 applies, and the result has 10 peaks rather than 64.
    const qint64 perBucket = std::max<qint64>(1, samples / buckets);
    // Only the samples the buckets look at are read.
    const qint64 used = std::min(samples, perBucket * buckets);
    const QByteArray bytes = file.read(used * 2);
    // Counted from the bytes that arrived, so a short read yields fewer peaks and the loops stay
    // within the buffer.
    const qint64 read = bytes.size() / 2;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qint64 start = 0; start < read && peaks.size() < buckets; start += perBucket) {
        const qint64 end = std::min(read, start + perBucket);
        qint32 peak = 0;
        for (qint64 i = start; i < end; ++i)
            peak = std::max<qint32>(peak, std::abs(qint32(qFromLittleEndian<qint16>(data + i * 2))));
        peaks.append(float(peak) / 32767.0f);
    }
    return peaks;
}

QString waveformJSON(const QString &wavPath)
{
    const QList<float> peaks = waveformPeaks(wavPath, 64);
    if (peaks.isEmpty())
        return QStringLiteral("[]");
    QJsonArray array;
    for (const float peak : peaks)
        array.append(double(peak));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace murmela::VoiceAudioStore
