#pragma once

#include "dictation/session/VoiceLibraryServices.h"
#include "sync/VoiceSync.h"

namespace murmela {

// What the dictation's result routing asks of the voice library, answered by its store, its audio
// folder and its daily notes.
class InstalledVoiceLibraryServices final : public VoiceLibraryServices
{
public:
    bool insert(const VoiceItem &item) override;
    int insertFailureErrno() const override;
    std::optional<VoiceItem> item(const QString &id) override;
    std::optional<VoiceTranscriptVersion> addTranscriptVersion(
        const QString &voiceID, VoiceTranscriptKind kind, const QString &rawText, const QString &polishedText) override;
    QString directoryPath() const override;
    IngestedAudio ingestWAV(const QString &path, const QString &id) override;
    void deleteAudio(const QString &relpath) override;
    QString waveformJSON(const QString &wavPath) const override;
    void saveDictationIfNeeded(const QString &raw, const QString &polished) override;
};

// The voice sync's view of the voice library's store.
class InstalledVoiceSyncStore final : public VoiceSyncStore
{
public:
    std::optional<VoiceItem> item(const QString &id) override;
    bool insert(const VoiceItem &item) override;
    QList<VoiceItem> liveItems(int limit) override;
    QList<VoiceItem> unconfirmedDeletions(int limit) override;
    void confirmDeletions(const QStringList &ids) override;
    QString audioDirectory() const override;
    // Kept in the store beside the items: one row a key, where the user defaults rewrote the
    // whole dictionary at every key.
    std::optional<QString> cloudAudioKey(const QString &itemID) override;
    void setCloudAudioKey(const QString &itemID, const QString &cloudKey) override;
};

} // namespace murmela
