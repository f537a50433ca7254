/*
 * Lets the dictation's result routing and the voice sync reach the voice library through their own
 * interfaces. Neither class adds state: calls go on to the shared voice database or to the audio
 * store, so both sides work on the same items and the same folder. openVoiceStore() opens the
 * database before it installs these objects. Only the daily note needs other stores, and it checks
 * for them itself.
 */
#include "app/voice/VoiceLibraryHooks.h"

#include "notes/database/NotesDatabase.h"
#include "storage/LocalDatabase.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "voice/today/VoiceTodayIngest.h"

namespace murmela {

bool InstalledVoiceLibraryServices::insert(const VoiceItem &item)
{
    return VoiceLibraryDatabase::shared().insert(item);
}

// The value is kept by the shared database, not by this object, and the sync inserts through the
// same database. Read it right after the insert that failed.
int InstalledVoiceLibraryServices::insertFailureErrno() const
{
    return VoiceLibraryDatabase::shared().lastInsertErrno();
}

std::optional<VoiceItem> InstalledVoiceLibraryServices::item(const QString &id)
{
    return VoiceLibraryDatabase::shared().item(id);
}

std::optional<VoiceTranscriptVersion> InstalledVoiceLibraryServices::addTranscriptVersion(
    const QString &voiceID, VoiceTranscriptKind kind, const QString &rawText, const QString &polishedText)
{
    return VoiceLibraryDatabase::shared().addTranscriptVersion(voiceID, kind, rawText, polishedText);
}

QString InstalledVoiceLibraryServices::directoryPath() const
{
    return VoiceAudioStore::directoryPath();
}

// Repacks the audio store's result into the interface's own type, by position: path, duration,
// hash and MIME type must stay in the order of IngestedAudio.
IngestedAudio InstalledVoiceLibraryServices::ingestWAV(const QString &path, const QString &id)
{
    const VoiceIngestResult copy = VoiceAudioStore::ingestWAV(path, id);
    return {copy.relpath, copy.durationMS, copy.sha256, copy.mime};
}

void InstalledVoiceLibraryServices::deleteAudio(const QString &relpath)
{
    VoiceAudioStore::deleteFile(relpath);
}

QString InstalledVoiceLibraryServices::waveformJSON(const QString &wavPath) const
{
    return VoiceAudioStore::waveformJSON(wavPath);
}

void InstalledVoiceLibraryServices::saveDictationIfNeeded(const QString &raw, const QString &polished)
{
    // The notes are a store of the shared file: there is none before the stores have opened.
    LocalDatabase *history = LocalDatabase::sharedIfOpen();
    // Without both stores the daily note is skipped, and the caller is not told, as nothing is
    // returned.
    if (!history || !NotesDatabase::hasShared())
        return;
    VoiceTodayIngest(NotesDatabase::shared(), *history).saveDictationIfNeeded(raw, polished);
}

std::optional<VoiceItem> InstalledVoiceSyncStore::item(const QString &id)
{
    return VoiceLibraryDatabase::shared().item(id);
}

bool InstalledVoiceSyncStore::insert(const VoiceItem &item)
{
    return VoiceLibraryDatabase::shared().insert(item);
}

QList<VoiceItem> InstalledVoiceSyncStore::liveItems(int limit)
{
    // The flags are bare positional values, so compare them with the declaration of list() before
    // changing one; only the limit comes from the caller.
    return VoiceLibraryDatabase::shared().list(false, true, std::nullopt, false, false, limit);
}

QList<VoiceItem> InstalledVoiceSyncStore::unconfirmedDeletions(int limit)
{
    return VoiceLibraryDatabase::shared().unconfirmedDeletions(limit);
}

void InstalledVoiceSyncStore::confirmDeletions(const QStringList &ids)
{
    VoiceLibraryDatabase::shared().confirmDeletions(ids);
}

// The same folder as InstalledVoiceLibraryServices::directoryPath() gives, so audio that dictation
// stores is where the sync looks.
QString InstalledVoiceSyncStore::audioDirectory() const
{
    return VoiceAudioStore::directoryPath();
}

// Keys that openVoiceStore() adopted from the user defaults are in this database too, so no second
// place is searched.
std::optional<QString> InstalledVoiceSyncStore::cloudAudioKey(const QString &itemID)
{
    return VoiceLibraryDatabase::shared().cloudAudioKey(itemID);
}

void InstalledVoiceSyncStore::setCloudAudioKey(const QString &itemID, const QString &cloudKey)
{
    VoiceLibraryDatabase::shared().setCloudAudioKey(itemID, cloudKey);
}

} // namespace murmela
