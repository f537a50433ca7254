#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/Error.h"

namespace murmela {

// The audio of one recording as the voice folder holds it.
struct VoiceIngestResult
{
    QString relpath;
    qint64 durationMS = 0;
    // Lower-case hexadecimal SHA-256 of the copy.
    QString sha256;
    QString mime = QStringLiteral("audio/wav");
};

// The join's failure without an error of the media library's own.
class VoiceAudioError final : public Error
{
public:
    enum class Code { composeFailed = 1 };
    explicit VoiceAudioError(Code code, const QString &message = QStringLiteral("The audio could not be joined."))
        : Error(QStringLiteral("VoiceAudioError"), int(code), message)
    {
    }
};

// The voice folder ~/.murmela/voice (0700, its files 0600) and what is done with its files. No
// state of its own; any thread. Names of files are resolved inside the folder: a name that would
// lead out of it names no file.
namespace VoiceAudioStore {

// The folder, created when missing.
QString directoryPath();
// The file `relpath` of the folder; empty for an empty name or one that leads out of it.
QString filePath(const QString &relpath);
// Copies the WAV at `source` into the folder as `id` + ".wav" (replacing one there) and describes
// the copy: its SHA-256, read in pieces, and its duration from the header. Throws Error when the
// copy cannot be made or read; a partial copy is removed.
VoiceIngestResult ingestWAV(const QString &source, const QString &id);
// Removes the file; nothing for an empty name; failures are ignored.
void deleteFile(const QString &relpath);
// The sizes of the folder's entries added up; 0 when it cannot be listed.
qint64 totalBytes();
// The size of one file of the folder; 0 when it cannot be read.
qint64 fileBytes(const QString &relpath);
// Joins the sources into `destRelpath` with the extension "m4a" (an existing file of that name,
// and one of `destRelpath` itself, replaced) through the installed composer; returns the written
// file's path. The join is written under a name of its own ("<name>.joining.m4a") and renamed
// when complete, so the final name never holds a part. Throws VoiceAudioError or the composer's
// error.
QString concatenate(const QStringList &sources, const QString &destRelpath);
// Removes what joins cut short left behind (files of unfinished joins, and joined files that no
// row names), modified before `startedBefore`; the names `owned` are never touched. Returns the
// files removed.
int sweepOrphanedJoins(const QSet<QString> &owned, const QDateTime &startedBefore);
// A WAV from its header (data bytes / 32,000 per second), anything else through the composer;
// 0 when it cannot be told.
qint64 durationMilliseconds(const QString &path);
// At most `buckets` peaks of the 16-bit samples after the 44-byte header, each the largest
// absolute sample of its bucket / 32767; empty for a file that cannot be read or has no sample.
QList<float> waveformPeaks(const QString &wavPath, int buckets);
// The 64 peaks as a JSON array; "[]" when there are none.
QString waveformJSON(const QString &wavPath);

} // namespace VoiceAudioStore

} // namespace murmela
