/*
 * Reads the 16 kHz mono WAV segments of a recording and joins them into one file per meeting. Each
 * segment goes through layoutOf, which finds the samples and goes by the bytes on disk when the
 * header was not finished. ingestSegments checks all the segments before it changes one, then
 * tries joinInPlace, which grows the first segment and renames it, and falls back on joinByCopy,
 * which builds a new file. Both hash the header and the samples in file order, so the digest is
 * that of the finished WAV. On the in-place path the first segment is gone from its folder
 * afterwards.
 */
#include "meetings/store/MeetingAudioStore.h"

#include <cerrno>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <openssl/evp.h>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/FaultPoints.h"
#include "base/Paths.h"
#include "dictation/audio/AudioRecorder.h"

namespace murmela {

namespace {

// 16,000 samples a second of 2 bytes each: 80,000 bytes are 2,500 ms.
constexpr int kBytesPerSecond = 32000;
constexpr qint64 kChunk = 4 << 20;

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
        // Widened from unsigned 32 bits, the length cannot be negative, so each round moves
        // forward by at least 8 bytes and the loop ends.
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
            // With a 44-byte header, a 1,045-byte file and a length of 0, 1,001 bytes are on disk
            // and the mask below leaves 1,000. A length that reaches beyond the end of the file is
            // cut to what is there.
            layout.dataSize = chunkSize == 0 ? onDisk : std::min(chunkSize, onDisk);
            // A write cut short may end inside a sample: only whole ones count.
            if (layout.isRecorderFormat())
                layout.dataSize &= ~qint64(1);
            return layout;
        }
        // RIFF pads a chunk of odd length with one byte: a length of 5 moves on by 8 + 5 + 1 = 14.
        position += 8 + chunkSize + (chunkSize & 1);
    }
    return std::nullopt;
}

Error storeError(const QString &text)
{
    return Error(QStringLiteral("MeetingAudioStore"), 1, text);
}

// SHA-256 through OpenSSL, which uses the processor's SHA instructions: several times Qt's own.
class Sha256 final
{
public:
    Sha256()
        : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
            throw storeError(QStringLiteral("SHA-256 is not available."));
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Q_DISABLE_COPY_MOVE(Sha256)

    void add(const QByteArray &bytes) { EVP_DigestUpdate(m_context, bytes.constData(), size_t(bytes.size())); }
    // Finishes the digest, so it is called once, after the last add.
    QString hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
    }

private:
    EVP_MD_CTX *m_context;
};

using Part = std::pair<QString, WavLayout>;

// Hashes and writes the samples of `part` through `write`.
void forEachChunk(const Part &part, const std::function<void(const QByteArray &)> &write)
{
    QFile file(part.first);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(part.second.dataOffset))
        throw storeError(QStringLiteral("A part of the recording cannot be read: ") + file.errorString());
    // Counts what was really read, since a read may return less than asked. No bytes while some
    // are still due means the file shrank or failed, and throws instead of leaving a gap.
    for (qint64 left = part.second.dataSize; left > 0;) {
        const QByteArray bytes = file.read(std::min(left, kChunk));
        if (bytes.isEmpty())
            throw storeError(QStringLiteral("A part of the recording ended early."));
        write(bytes);
        left -= bytes.size();
    }
}

// A new file of all the parts beside `destination`, renamed over it once complete.
QString joinByCopy(const QList<Part> &parts, qint64 total, const QString &destination)
{
    AtomicFile out(destination);
    if (!out.open())
        throw storeError(QStringLiteral("The recording cannot be saved: ") + out.errorString());
    Sha256 hash;
    const auto write = [&](const QByteArray &bytes) {
        hash.add(bytes);
        if (!out.write(bytes))
            throw storeError(QStringLiteral("The recording cannot be saved: ") + out.errorString());
    };
    write(AudioRecorder::wavHeader(quint32(total)));
    for (const Part &part : parts)
        forEachChunk(part, write);
    if (!out.commit())
        throw storeError(QStringLiteral("The recording cannot be saved: ") + out.errorString());
    return hash.hex();
}

// pwrite may take only part of the bytes: of 10 at offset 100, 6 written leave 4 for offset 106. A
// signal that came before anything was written just repeats the call.
bool writeAllAt(int handle, const QByteArray &bytes, off_t at)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::pwrite(handle, bytes.constData() + done, size_t(bytes.size() - done), at + done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// The later parts' samples appended to the first part, its header sized for all of them, and the
// first part renamed to `destination`: the hour recorded before the first pause is never copied.
// Any failure puts the first part back as it was (none is returned; the copy is tried next).
std::optional<QString> joinInPlace(const QList<Part> &parts, qint64 total, const QString &destination)
{
    const QByteArray firstPath = QFile::encodeName(parts.first().first);
    const int handle = ::open(firstPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (handle < 0)
        return std::nullopt;
    // Where the first part's whole samples end. The file is cut here so that a stray half sample
    // does not shift all that is appended.
    const qint64 firstEnd = AudioRecorder::kHeaderSize + parts.first().second.dataSize;
    // Kept from before the first change, so that a failed join can put the old sizes back.
    QByteArray originalHeader(AudioRecorder::kHeaderSize, '\0');
    bool ok = !FaultPoints::writeFails(destination)
        && ::pread(handle, originalHeader.data(), size_t(originalHeader.size()), 0) == originalHeader.size()
        && ::fchmod(handle, 0600) == 0 && ::ftruncate(handle, firstEnd) == 0;
    Sha256 hash;
    std::optional<QString> digest;
    try {
        hash.add(AudioRecorder::wavHeader(quint32(total)));
        // These samples stay where they are and are read only for the hash.
        forEachChunk(parts.first(), [&](const QByteArray &bytes) { hash.add(bytes); });
        off_t at = off_t(firstEnd);
        for (qsizetype i = 1; ok && i < parts.size(); ++i) {
            forEachChunk(parts.at(i), [&](const QByteArray &bytes) {
                hash.add(bytes);
                if (ok && !writeAllAt(handle, bytes, at))
                    ok = false;
                at += off_t(bytes.size());
            });
        }
        // The order matters: the samples reach the disk before the header that counts them, and
        // the header before the rename, so the WAV does not get its final name while parts of it
        // are still only in memory.
        ok = ok && ::fsync(handle) == 0 && writeAllAt(handle, AudioRecorder::wavHeader(quint32(total)), 0)
            && ::fsync(handle) == 0 && ::rename(firstPath.constData(), QFile::encodeName(destination).constData()) == 0;
        if (ok)
            digest = hash.hex();
    } catch (const Error &) {
        // A part that cannot be read is handled like a failed write; the copy that follows tries
        // it again and throws if it still fails.
        ok = false;
    }
    if (!ok) {
        // The first part reads again as the segment it was.
        writeAllAt(handle, originalHeader, 0);
        ::ftruncate(handle, firstEnd);
    }
    ::close(handle);
    if (ok) {
        // Syncing the folder makes the rename itself last through a power cut. It is best effort:
        // the join has already succeeded.
        const int folder = ::open(QFile::encodeName(QFileInfo(destination).path()).constData(), O_RDONLY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return digest;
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
    // Only builds the path: the recording's folder is not created here, and the id has to pass
    // isUsableID before it is used.
    return QDir(directory()).filePath(QStringLiteral("segments/") + sessionID);
}

bool MeetingAudioStore::isUsableID(const QString &id)
{
    // The length leaves room for the suffixes: an ASCII id of 200 characters with ".markers.json"
    // makes 213, under the 255 bytes that common Linux file systems allow for a name.
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(u'/')
        && !id.contains(QChar(0)) && id.size() <= 200;
}

MeetingAudioStore::Ingested MeetingAudioStore::ingestSegments(const QStringList &segments, const QString &id)
{
    if (!isUsableID(id))
        throw storeError(QStringLiteral("The recording's id cannot name a file."));
    QList<std::pair<QString, WavLayout>> parts;
    qint64 total = 0;
    // All parts are opened and measured first, so a bad segment throws before any file is changed.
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
    // wavHeader takes the size as 32 bits, so the sum is bounded before it is narrowed.
    if (total > AudioRecorder::kMaxPcmBytes)
        throw storeError(QStringLiteral("The recording is too long for one WAV file."));

    const QString relpath = id + QStringLiteral(".wav");
    const QString destination = QDir(directory()).filePath(relpath);
    // The new header is written over the old one, so it fits only when the samples begin exactly
    // kHeaderSize bytes in. With extra chunks before them the parts are copied.
    if (parts.first().second.dataOffset == AudioRecorder::kHeaderSize) {
        if (std::optional<QString> hash = joinInPlace(parts, total, destination))
            return {relpath, total * 1000 / kBytesPerSecond, *hash};
    }
    return {relpath, total * 1000 / kBytesPerSecond, joinByCopy(parts, total, destination)};
}

QStringList MeetingAudioStore::segmentFiles(const QString &folder)
{
    QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime at = a.lastModified(), bt = b.lastModified();
        return at != bt ? at < bt : a.fileName() < b.fileName();
    });
    QStringList segments;
    for (const QFileInfo &info : std::as_const(files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::optional<WavLayout> layout = layoutOf(file);
        if (layout && layout->isRecorderFormat())
            segments.append(info.filePath());
    }
    return segments;
}

qint64 MeetingAudioStore::durationMilliseconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<WavLayout> layout = layoutOf(file);
    if (!layout || layout->format != 1 || layout->byteRate <= 0)
        return 0;
    // Goes by the header's own byte rate, so other PCM formats work too: 352,800 bytes at 176,400
    // a second (44.1 kHz stereo, 16 bits) are 2,000 ms.
    return layout->dataSize * 1000 / layout->byteRate;
}

} // namespace murmela
