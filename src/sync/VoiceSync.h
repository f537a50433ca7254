#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "storage/VoiceRecords.h"

namespace murmela {

// The voice library's store as its sync uses it. The voice library installs it; until then there
// is none and voice items are not synced. Called on the SQLite gate's queue: the sync never waits
// for the store's lock on the main thread.
class VoiceSyncStore
{
public:
    virtual ~VoiceSyncStore() = default;

    virtual std::optional<VoiceItem> item(const QString &id) = 0;
    // Insert-or-replace; true on success.
    virtual bool insert(const VoiceItem &item) = 0;
    // Newest first by creation, at most `limit`, leaving out deleted items (a deletion time or
    // the status "deleted"); merged sources are included.
    virtual QList<VoiceItem> liveItems(int limit) = 0;
    // Items deleted here whose deletion the service has not confirmed yet, newest first.
    virtual QList<VoiceItem> unconfirmedDeletions(int limit) = 0;
    // The service has these deletions; they are not sent again.
    virtual void confirmDeletions(const QStringList &ids) = 0;
    // The folder holding the items' audio files.
    virtual QString audioDirectory() const = 0;
    // The cloud key of an item's audio, and its change; by default the user defaults' dictionary
    // (VoiceCloudAudioKeys::kKey). A store may keep them beside its items instead.
    virtual std::optional<QString> cloudAudioKey(const QString &itemID);
    virtual void setCloudAudioKey(const QString &itemID, const QString &cloudKey);

    // The installed store; none until the voice library installs one.
    static VoiceSyncStore *installed();
    // Installs `store` (not owned); nullptr removes it.
    static void install(VoiceSyncStore *store);
};

// The cloud keys of the items whose audio the service stores, by item id: kept by the installed
// voice store, else in the user defaults under kKey.
namespace VoiceCloudAudioKeys {

inline constexpr const char *kKey = "murmela.voice.audio_cloud_keys";

// None also for an empty key.
std::optional<QString> get(const QString &itemID);
void set(const QString &itemID, const QString &cloudKey);
// The dictionary the user defaults hold (empty when it is none).
QHash<QString, QString> storedInDefaults();

} // namespace VoiceCloudAudioKeys

} // namespace murmela

// The voice items' records exchanged with the service, and their audio copied to its storage.
namespace murmela::SyncService {

// The user-defaults switch of the privacy settings that lets recordings go to the service.
inline constexpr const char *kCloudAudioKey = "murmela.voice.cloud_audio";
inline constexpr int kVoicePushLimit = 200;
inline constexpr int kVoiceUploadsPerPass = 10;

// Creates here the service's items this device lacks (an existing item is never changed by the
// service), pushes the newest live items and the deletions not yet confirmed, then, with cloud
// audio on, uploads the audio of up to kVoiceUploadsPerPass pushed items that have none stored
// yet. Does nothing while no voice store is installed. Throws on a transport failure or an
// unreadable download; a refused or unreadable push answer ends the pass quietly. Main thread.
QCoro::Task<void> syncVoice(QString baseURL, QString token);

// Asks the service where to put the audio of `voiceID`, sends the bytes there without the
// account's token, and returns the cloud key naming the stored audio. The upload address must be
// https (plain http to a loopback host only when allowed below). Throws UrlError: badURL,
// badServerResponse (refused request, unusable answer, an address that is not https),
// resourceUnavailable (501), cannotWriteToFile (the storage refused the bytes), or the transport's.
QCoro::Task<QString> uploadVoiceAudio(
    QString baseURL, QString token, QString voiceID, QByteArray audioData, QString contentType);

// The voice library's upload of one item's audio: only with cloud audio on, no key remembered,
// an item with a file that reads; remembers the returned key. Never throws; the outcome is
// logged without the item's words.
QCoro::Task<void> uploadCloudAudioIfNeeded(QString itemID, QString baseURL, QString token);

// Lets an upload address be plain http on a loopback host (the tests' fake storage).
void allowPlainLoopbackUploads(bool allowed);

} // namespace murmela::SyncService
