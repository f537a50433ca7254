/*
 * Finds recordings in the temporary folder, groups them by the owner in their names and works
 * through each group once its owner is gone. A file goes through header repair, then the speech
 * test, then a move or a delete. The order matters: for a file with audio, the repair is also the
 * check that the recorder wrote it, so nothing foreign reaches the delete. The counts in the
 * outcome grow as files are dealt with, and are logged at the end.
 */
#include "dictation/audio/LeftoverRecordings.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/RecordingOwnership.h"

namespace murmela {

namespace {

constexpr int kFrameSamples = 320; // 20 ms at 16 kHz

// Only the owner may read the kept files, and the folder adds the execute bit that entering a
// directory needs.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

// The header the recorder writes, sizes aside.
bool isRecorderHeader(const QByteArray &header)
{
    if (header.size() < AudioRecorder::kHeaderSize)
        return false;
    const QByteArray expected = AudioRecorder::wavHeader(0);
    // RIFF size at 4 and data size at 40 are what a killed recorder left wrong.
    return header.left(4) == expected.left(4) && header.mid(8, 32) == expected.mid(8, 32);
}

// Moves `path` into `folder` under its own name (another one beside an existing file), private.
QString keepIn(const QString &path, const QString &folder)
{
    const QFileInfo source(path);
    QString target = QDir(folder).filePath(source.fileName());
    // A taken name gets a number before the extension: when "a.wav" exists the loop tries
    // "a-2.wav", then "a-3.wav", so an earlier kept recording is not overwritten.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(source.completeBaseName() + QStringLiteral("-%1.wav").arg(n));
    // Across file systems the rename copies, so the file is made private again where it lands.
    if (!QFile::rename(path, target))
        return {};
    QFile::setPermissions(target, kOwnerOnly);
    return target;
}

// The counts rise only after the delete or the move has succeeded, so together they can be lower
// than the number of files found.
void handleLeftover(const QString &path, const QString &keptFolder, LeftoverRecordings::Outcome &outcome)
{
    // A file no longer than the header has no samples to save. It skips the repair, fails the
    // speech test below and is removed.
    if (QFileInfo(path).size() > AudioRecorder::kHeaderSize && !LeftoverRecordings::repairHeader(path))
        return; // not a recording of ours after all: left as it is
    if (!LeftoverRecordings::holdsSpeech(path)) {
        if (QFile::remove(path))
            ++outcome.removed;
        return;
    }
    if (!keepIn(path, keptFolder).isEmpty())
        ++outcome.kept;
    else
        MurmelaLog::error(QStringLiteral("Left-over recording could not be moved to ") + keptFolder);
}

} // namespace

bool LeftoverRecordings::repairHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (!isRecorderHeader(file.read(AudioRecorder::kHeaderSize)))
        return false;
    // Masking the lowest bit drops half a sample that a cut-off write may have left: 1001 bytes
    // after the header count as 1000. The cap keeps the size within what the recorder itself
    // allows, which also lets it fit the 32-bit header field.
    const qint64 pcm = std::min((file.size() - AudioRecorder::kHeaderSize) & ~qint64(1), AudioRecorder::kMaxPcmBytes);
    const QByteArray header = AudioRecorder::wavHeader(quint32(std::max<qint64>(pcm, 0)));
    // Only the header bytes are overwritten in place; the samples after them are not touched.
    return file.seek(0) && file.write(header) == header.size() && file.flush();
}

bool LeftoverRecordings::holdsSpeech(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(AudioRecorder::kHeaderSize))
        return false;
    std::vector<qint16> frame(kFrameSamples);
    const qint64 frameBytes = qint64(frame.size() * sizeof(qint16));
    // Comparing sums of squares spares a division and a root per frame: RMS 200 over 320 samples
    // means a sum of 200 * 200 * 320 = 12,800,000.
    const double threshold = double(kSpeechRms) * kSpeechRms * kFrameSamples;
    int loud = 0;
    // A last piece shorter than a full 640-byte frame ends the loop unmeasured.
    while (file.read(reinterpret_cast<char *>(frame.data()), frameBytes) == frameBytes) {
        double squares = 0.0;
        for (const qint16 raw : frame) {
            const double sample = qFromLittleEndian(raw);
            squares += sample * sample;
        }
        // Loud frames add up across the whole file and need not be adjacent: ten of them are 200
        // ms of sound in all.
        if (squares >= threshold && ++loud >= kSpeechFrames)
            return true;
    }
    return false;
}

LeftoverRecordings::Outcome LeftoverRecordings::recover(const QString &temporaryFolder, const QString &keptFolder)
{
    Outcome outcome;
    outcome.folder = keptFolder;
    const QDir folder(temporaryFolder);
    // Key 0 collects the recordings whose names give no owner.
    QHash<qint64, QStringList> byOwner;
    const QDateTime idleSince = QDateTime::currentDateTimeUtc().addSecs(-kUnownedIdleSecs);
    const QFileInfoList entries
        = folder.entryInfoList({QStringLiteral("murmela-*.wav")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        qint64 owner = 0;
        // Only this user's regular files: the folder may be shared with others.
        if (!RecordingOwnership::isRecordingName(entry.fileName(), &owner) || entry.ownerId() != ::getuid())
            continue;
        // With no owner to ask about, the last write decides: a file written within the past 30
        // minutes may still be in use and is left for a later run.
        if (owner == 0 && entry.lastModified().toUTC() > idleSince)
            continue;
        byOwner[owner].append(entry.filePath());
    }
    // With nothing to recover, the kept folder is not created and nothing is logged.
    if (byOwner.isEmpty())
        return outcome;
    if (!Paths::ensureDir(keptFolder)) {
        MurmelaLog::error(QStringLiteral("Left-over recordings: no folder ") + keptFolder);
        return outcome;
    }
    QFile::setPermissions(keptFolder, kOwnerFolder);
    for (auto it = byOwner.cbegin(); it != byOwner.cend(); ++it) {
        const auto handleAll = [&] {
            for (const QString &path : it.value())
                handleLeftover(path, keptFolder, outcome);
        };
        // Files without an owner have already passed the idle test. The others are handled inside
        // the ownership check, so that those of a running copy are left to it.
        if (it.key() == 0)
            handleAll();
        else
            RecordingOwnership::whileOwnerGone(temporaryFolder, it.key(), handleAll);
    }
    MurmelaLog::info(QStringLiteral("Left-over recordings: %1 kept in %2, %3 without speech removed")
                         .arg(outcome.kept)
                         .arg(keptFolder)
                         .arg(outcome.removed));
    return outcome;
}

} // namespace murmela
