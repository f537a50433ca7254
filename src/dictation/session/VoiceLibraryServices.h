#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "base/RawValues.h"
#include "dictation/session/VoiceIntentRouter.h"
#include "storage/VoiceRecords.h"

namespace murmela {

// The recording's copy in the voice folder.
struct IngestedAudio
{
    QString relpath;
    qint64 durationMS = 0;
    QString sha256;
    QString mime;
};

// What result routing needs of the voice library: its intents, its store and audio folder, and
// the day's voice note. The app installs the voice library's; the stand-in reads intents with
// `VoiceIntentRouter`, stores nothing and says so by its results. Any thread unless noted.
class VoiceLibraryServices
{
public:
    virtual ~VoiceLibraryServices();

    /// The intent of the trimmed text: a leading reminder or note phrase, else plain text
    /// (`VoiceIntentRouter`).
    virtual VoiceIntent resolve(const QString &raw) const;
    /// Insert-or-replace of `item`; true on success.
    virtual bool insert(const VoiceItem &item);
    /// The errno of this thread's last insert that failed for the store (0: none, or not known).
    virtual int insertFailureErrno() const { return 0; }
    virtual std::optional<VoiceItem> item(const QString &id);
    /// Deactivates the item's versions, records the new active one and copies its texts onto the
    /// item, in one transaction; none when it was not written.
    virtual std::optional<VoiceTranscriptVersion> addTranscriptVersion(
        const QString &voiceID, VoiceTranscriptKind kind, const QString &rawText, const QString &polishedText);
    /// The voice audio folder.
    virtual QString directoryPath() const;
    /// Copies the WAV at `path` into the voice folder under `id`; throws on file errors.
    virtual IngestedAudio ingestWAV(const QString &path, const QString &id);
    /// Removes a file of the voice folder; nothing for an empty name.
    virtual void deleteAudio(const QString &relpath);
    /// A JSON array of 64 peaks of the WAV file; "[]" on failure.
    virtual QString waveformJSON(const QString &wavPath) const;
    /// Saves the dictation as the day's voice note unless it is noise or saved already.
    virtual void saveDictationIfNeeded(const QString &raw, const QString &polished);

    /// The trimmed polished text when not empty, else the trimmed raw text.
    static QString preferredBody(const QString &raw, const QString &polished);
    /// Whether a dictation's text has substance: trimmed, at least two user-perceived characters,
    /// not one of the noise texts ("...", "продолжение следует" and the like) in any letter case,
    /// and a letter (or a combining mark) among them.
    static bool shouldPersist(const QString &body);

    static VoiceLibraryServices &shared();
    /// Installs `services` (not owned); nullptr restores the stand-in.
    static void setShared(VoiceLibraryServices *services);
    /// Whether real services are installed; the stand-in's refusals are no failures to report.
    static bool isInstalled();
};

} // namespace murmela
