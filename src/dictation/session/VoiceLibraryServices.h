#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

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
// the day's voice note. The installed services stand in until the voice library exists: they
// read intents with `VoiceIntentRouter`, store nothing and say so by their results. Any thread
// unless noted.
class VoiceLibraryServices
{
public:
    virtual ~VoiceLibraryServices();

    /// The intent of the trimmed text: a leading reminder or note phrase, else plain text
    /// (`VoiceIntentRouter`).
    virtual VoiceIntent resolve(const QString &raw) const;
    /// Insert-or-replace of `item`; true on success.
    virtual bool insert(const VoiceItem &item);
    virtual std::optional<VoiceItem> item(const QString &id);
    /// One statement with text and integer binds; true on success.
    virtual bool run(const QString &sql, const QVariantList &binds);
    /// The voice audio folder.
    virtual QString directoryPath() const;
    /// Copies the WAV at `path` into the voice folder under `id`; throws on file errors.
    virtual IngestedAudio ingestWAV(const QString &path, const QString &id);
    /// A JSON array of 64 peaks of the WAV file; "[]" on failure.
    virtual QString waveformJSON(const QString &wavPath) const;
    /// Saves the dictation as the day's voice note unless it is noise or saved already.
    virtual void saveDictationIfNeeded(const QString &raw, const QString &polished);

    /// The trimmed polished text when not empty, else the trimmed raw text.
    static QString preferredBody(const QString &raw, const QString &polished);
    /// At least two characters, one of them a letter.
    static bool shouldPersist(const QString &body);

    static VoiceLibraryServices &shared();
    /// Installs `services` (not owned); nullptr restores the stand-in.
    static void setShared(VoiceLibraryServices *services);
    /// Whether real services are installed; the stand-in's refusals are no failures to report.
    static bool isInstalled();
};

} // namespace murmela
