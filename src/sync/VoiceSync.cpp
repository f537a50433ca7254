/*
 * Runs the voice library's sync pass and the upload of recordings. A pass downloads the service's
 * list, creates the items missing here, reads back what to push, sends it, settles the cursor and
 * the confirmed deletions, and then uploads audio when the user allows it. Store and cursor work
 * runs as steps on the SQLite gate while network calls are awaited between them, so each step
 * fetches the installed store again instead of keeping a pointer. Cloud keys go through the
 * installed store or, without one, the user defaults, and a remembered key is what stops a
 * recording from being sent twice.
 */
#include "sync/VoiceSync.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "sync/DomainRequest.h"
#include "sync/SyncLane.h"
#include "sync/SyncRequest.h"

namespace murmela {

namespace {

// Not owned: whoever installs a store must remove it with install(nullptr) before destroying it.
VoiceSyncStore *g_voiceStore = nullptr;

// Text that does not parse as a JSON object reads as an empty dictionary, so readers find no keys
// and the next setter starts a new one.
QJsonObject storedCloudKeys()
{
    const QByteArray text = UserDefaults::shared().stringValue(QLatin1String(VoiceCloudAudioKeys::kKey)).toUtf8();
    return json::parseObject(text).value_or(QJsonObject());
}

} // namespace

VoiceSyncStore *VoiceSyncStore::installed()
{
    return g_voiceStore;
}

void VoiceSyncStore::install(VoiceSyncStore *store)
{
    g_voiceStore = store;
}

// The default for stores that keep no keys themselves. A missing id and a value that is not a
// string both convert to an empty string, which is reported as none.
std::optional<QString> VoiceSyncStore::cloudAudioKey(const QString &itemID)
{
    const QString key = storedCloudKeys().value(itemID).toString();
    return key.isEmpty() ? std::nullopt : std::optional(key);
}

void VoiceSyncStore::setCloudAudioKey(const QString &itemID, const QString &cloudKey)
{
    // The dictionary is read, changed and written back under one lock: two setters keep both.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    QJsonObject keys = storedCloudKeys();
    keys.insert(itemID, cloudKey);
    UserDefaults::shared().setValue(QLatin1String(VoiceCloudAudioKeys::kKey),
        QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)));
}

namespace {

// Answers from the user defaults while no store is installed.
class DefaultsKeys final : public VoiceSyncStore
{
public:
    // Only the item functions are stubbed. The two key functions stay those of the base class,
    // which is what makes this object read and write the user defaults.
    std::optional<VoiceItem> item(const QString &) override { return std::nullopt; }
    bool insert(const VoiceItem &) override { return false; }
    QList<VoiceItem> liveItems(int) override { return {}; }
    QList<VoiceItem> unconfirmedDeletions(int) override { return {}; }
    void confirmDeletions(const QStringList &) override { }
    QString audioDirectory() const override { return {}; }
};

// Decided anew at each call, so a store installed later takes over at once and removing it brings
// the defaults back.
VoiceSyncStore &keyStore()
{
    static DefaultsKeys defaults;
    return g_voiceStore ? *g_voiceStore : defaults;
}

} // namespace

std::optional<QString> VoiceCloudAudioKeys::get(const QString &itemID)
{
    std::optional<QString> key = keyStore().cloudAudioKey(itemID);
    // A store with its own key storage may answer with an empty string; callers test only for
    // presence, so it is turned into none here.
    return key && key->isEmpty() ? std::nullopt : key;
}

void VoiceCloudAudioKeys::set(const QString &itemID, const QString &cloudKey)
{
    keyStore().setCloudAudioKey(itemID, cloudKey);
}

// Reads the defaults directly, whichever store is installed, unlike get().
QHash<QString, QString> VoiceCloudAudioKeys::storedInDefaults()
{
    QHash<QString, QString> keys;
    const QJsonObject stored = storedCloudKeys();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Values that are not strings are skipped rather than entered as empty keys.
        if (it.value().isString())
            keys.insert(it.key(), it.value().toString());
    }
    return keys;
}

} // namespace murmela

namespace murmela::SyncService {

namespace {

constexpr const char *kVoiceDidChange = "murmela.voiceLibrary.didChange";

// Off unless allowPlainLoopbackUploads turns it on; read by acceptableUploadAddress.
bool g_plainLoopbackUploads = false;

// One row of the service's list. The optional fields may be absent, and createdItem picks the
// local default for each.
struct RemoteVoiceItem
{
    QString id;
    QString createdAt;
    std::optional<QString> updatedAt;
    std::optional<qint64> durationMS;
    QString rawText;
    QString polishedText;
    std::optional<QString> language;
    std::optional<QString> engine;
    std::optional<QString> appName;
    std::optional<QString> source;
    std::optional<QString> status;
    std::optional<bool> pinned;
    std::optional<QStringList> tagIDs;
    std::optional<QString> noteID;
    std::optional<QString> historyID;
    std::optional<QString> parentMergeID;
    std::optional<QString> translatedText;
    std::optional<QString> translatedLang;
    std::optional<bool> audioMissing;
    std::optional<QString> audioCloudKey;
    std::optional<QString> deletedAt;

    static auto jsonFields()
    {
        using namespace json;
        using T = RemoteVoiceItem;
        return std::tuple {field("id", &T::id), field("created_at", &T::createdAt), field("updated_at", &T::updatedAt),
            field("duration_ms", &T::durationMS), field("raw_text", &T::rawText),
            field("polished_text", &T::polishedText), field("language", &T::language), field("engine", &T::engine),
            field("app_name", &T::appName), field("source", &T::source), field("status", &T::status),
            field("pinned", &T::pinned), field("tag_ids", &T::tagIDs), field("note_id", &T::noteID),
            field("history_id", &T::historyID), field("parent_merge_id", &T::parentMergeID),
            field("translated_text", &T::translatedText), field("translated_lang", &T::translatedLang),
            field("audio_missing", &T::audioMissing), field("audio_cloud_key", &T::audioCloudKey),
            field("deleted_at", &T::deletedAt)};
    }
};

QDateTime dateOr(const QString &text, const QDateTime &fallback)
{
    return Dates::fromIso8601(text).value_or(fallback);
}

// Builds the local row for an item first seen on the service. `now` is passed in so that rows of
// one merge that lack a readable date share the same time.
VoiceItem createdItem(const RemoteVoiceItem &remote, const QDateTime &now)
{
    VoiceItem item;
    item.id = remote.id;
    item.createdAt = dateOr(remote.createdAt, now);
    // Without updated_at the creation time stands in: created 10:00 and no update gives 10:00. A
    // text that cannot be read gives `now`.
    item.updatedAt = dateOr(remote.updatedAt.value_or(remote.createdAt), now);
    item.durationMS = remote.durationMS.value_or(0);
    item.audioRelpath = QString();
    item.audioSHA256 = QString();
    item.mime = QString();
    item.rawText = remote.rawText;
    item.polishedText = remote.polishedText;
    item.language = remote.language.value_or(QString());
    item.engine = remote.engine.value_or(QString());
    item.appName = remote.appName.value_or(QString());
    // A source or status this build does not know, or none at all, becomes Hotkey or Ready, so the
    // row is still created.
    item.source = VoiceItemSourceRawValues.valueOr(remote.source.value_or(QString()), VoiceItemSource::Hotkey);
    item.status = VoiceItemStatusRawValues.valueOr(remote.status.value_or(QString()), VoiceItemStatus::Ready);
    item.pinned = remote.pinned.value_or(false);
    item.tagIDs = remote.tagIDs.value_or(QStringList());
    item.noteID = remote.noteID;
    item.historyID = remote.historyID;
    item.parentMergeID = remote.parentMergeID;
    item.waveformJSON = QStringLiteral("[]");
    item.translatedText = remote.translatedText.value_or(QString());
    item.translatedLang = remote.translatedLang.value_or(QString());
    // Remembered so that wireItem names the row to the service by the service's own id.
    item.cloudID = remote.id;
    // Audio is never downloaded; the service keeps its copy.
    item.audioMissing = true;
    if (remote.deletedAt)
        item.deletedAt = Dates::fromIso8601(*remote.deletedAt);
    return item;
}

// Either mark is enough; merging and sending both ask here, so they agree on what counts as
// deleted.
bool isDeleted(const VoiceItem &item)
{
    return item.deletedAt || item.status == VoiceItemStatus::Deleted;
}

// Goes by the record alone and does not look at the disk; a file that turns out unreadable is
// handled when the upload opens it.
bool hasAudioFile(const VoiceItem &item)
{
    return !item.audioMissing && !item.audioRelpath.isEmpty();
}

// Builds the pushed form of an item. Absent links, translation, audio key and deletion time are
// left out of the object rather than sent as null.
QJsonObject wireItem(const VoiceItem &item)
{
    QJsonArray tags;
    for (const QString &tag : item.tagIDs)
        tags.append(tag);
    // A deletion goes out as one, whichever of its two marks the library set.
    const VoiceItemStatus status = isDeleted(item) ? VoiceItemStatus::Deleted : item.status;
    // The cloud id wins over the local one, so an item known to the service under another id is
    // not sent as a new one.
    QJsonObject object {{QStringLiteral("id"), item.cloudID.value_or(item.id)},
        {QStringLiteral("created_at"), Request::wireDate(item.createdAt)},
        {QStringLiteral("updated_at"), Request::wireDate(item.updatedAt)},
        {QStringLiteral("duration_ms"), item.durationMS}, {QStringLiteral("raw_text"), item.rawText},
        {QStringLiteral("polished_text"), item.polishedText}, {QStringLiteral("language"), item.language},
        {QStringLiteral("engine"), item.engine}, {QStringLiteral("app_name"), item.appName},
        {QStringLiteral("source"), toRaw(item.source)}, {QStringLiteral("status"), toRaw(status)},
        {QStringLiteral("pinned"), item.pinned}, {QStringLiteral("tag_ids"), tags},
        {QStringLiteral("audio_missing"), !hasAudioFile(item)}};
    if (item.noteID)
        object.insert(QStringLiteral("note_id"), *item.noteID);
    if (item.historyID)
        object.insert(QStringLiteral("history_id"), *item.historyID);
    if (item.parentMergeID)
        object.insert(QStringLiteral("parent_merge_id"), *item.parentMergeID);
    // The language describes the translated text, so it goes out only together with it.
    if (!item.translatedText.isEmpty()) {
        object.insert(QStringLiteral("translated_text"), item.translatedText);
        object.insert(QStringLiteral("translated_lang"), item.translatedLang);
    }
    // Keys are filed under the local id, not under the cloud id sent above.
    if (const std::optional<QString> key = VoiceCloudAudioKeys::get(item.id))
        object.insert(QStringLiteral("audio_cloud_key"), *key);
    // An item marked deleted by its status alone has no deletion time; its last update is sent
    // instead, so a deleted item always carries a date.
    if (isDeleted(item))
        object.insert(QStringLiteral("deleted_at"), Request::wireDate(item.deletedAt.value_or(item.updatedAt)));
    return object;
}

// Creates the service's items this device lacks; returns the ids of those that arrived deleted,
// whose deletion the service has already.
QStringList mergeRemote(VoiceSyncStore &store, const QList<RemoteVoiceItem> &remote)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList arrivedDeleted;
    for (const RemoteVoiceItem &item : remote) {
        // An item already here is left as it is, even when the service's copy differs.
        if (store.item(item.id))
            continue;
        const VoiceItem created = createdItem(item, now);
        // A row the store did not take gets no cloud key and is not reported as an arrived
        // deletion.
        if (!store.insert(created))
            continue;
        if (isDeleted(created))
            arrivedDeleted.append(created.id);
        // The test covers an absent key as well as an empty one, so the dereference below is
        // reached only with a value.
        if (!item.audioCloudKey.value_or(QString()).isEmpty())
            VoiceCloudAudioKeys::set(created.id, *item.audioCloudKey);
    }
    return arrivedDeleted;
}

void storeVoiceCursor(qint64 version)
{
    LocalDatabase::shared().setVoiceCloudVersion(version);
}

qint64 readVoiceCursor()
{
    return LocalDatabase::shared().voiceCloudVersion();
}

// What a push sends, read on the gate's queue.
struct VoicePush
{
    QList<VoiceItem> live;
    QJsonArray items;
    QStringList deletedIds;
    qint64 baseVersion = 0;
};

// Collects rows and cursor in one gate step. Live items and deletions are limited separately, so
// with a limit of 200 one push holds at most 400 items.
VoicePush readPush()
{
    VoicePush push;
    VoiceSyncStore *store = VoiceSyncStore::installed();
    if (!store)
        return push;
    push.live = store->liveItems(kVoicePushLimit);
    const QList<VoiceItem> deletions = store->unconfirmedDeletions(kVoicePushLimit);
    // The empty result tells voicePass that there is nothing to send.
    if (push.live.isEmpty() && deletions.isEmpty())
        return push;
    for (const VoiceItem &item : push.live)
        push.items.append(wireItem(item));
    for (const VoiceItem &item : deletions) {
        push.items.append(wireItem(item));
        // The local id, since confirmDeletions is answered by the store, whatever id went out on
        // the wire.
        push.deletedIds.append(item.id);
    }
    push.baseVersion = readVoiceCursor();
    return push;
}

// One pass from download to audio. Each early return gives 0 because the lane's operations return
// a count and voice items have no conflicts to report; syncVoice drops the value.
QCoro::Task<int> voicePass(QString baseURL, QString token)
{
    if (!VoiceSyncStore::installed())
        co_return 0;
    const QUrl url = Request::address(baseURL, QStringLiteral("/sync/voice"));
    if (!url.isValid())
        co_return 0;
    QCoro::Task<std::optional<RemoteList<RemoteVoiceItem>>> fetching
        = DomainRequest::fetch<RemoteList<RemoteVoiceItem>>(url, token);
    const std::optional<RemoteList<RemoteVoiceItem>> remote = co_await std::move(fetching);
    if (!remote)
        co_return 0;
    // Every step of the store on the gate's queue: the windows never wait for its lock meanwhile.
    // The store may have gone while the download was out.
    auto merge = [items = remote->items, version = remote->version] {
        VoiceSyncStore *store = VoiceSyncStore::installed();
        if (!store)
            return false;
        const QStringList arrivedDeleted = mergeRemote(*store, items);
        // Must come before readPush, which would otherwise list these rows as unconfirmed
        // deletions and send them straight back.
        if (!arrivedDeleted.isEmpty())
            store->confirmDeletions(arrivedDeleted);
        // Stored after the merge, and read again by readPush as the base version of the push.
        storeVoiceCursor(version);
        return true;
    };
    QCoro::Task<bool> merging = MurmelaSQLiteGate::awaitSync(std::move(merge));
    // False means that the store was removed during the download; nothing was merged and the
    // cursor was not moved.
    if (!co_await std::move(merging))
        co_return 0;

    // A separate step after the merge, so the push reflects the store with the downloaded rows
    // already in it.
    QCoro::Task<VoicePush> reading = MurmelaSQLiteGate::awaitSync(&readPush);
    const VoicePush read = co_await std::move(reading);
    if (read.items.isEmpty())
        co_return 0;
    const QJsonObject push {{QStringLiteral("base_version"), read.baseVersion}, {QStringLiteral("items"), read.items}};
    QCoro::Task<AccountHttp::Reply> sending = DomainRequest::sendJson("PUT", url, token, push);
    const AccountHttp::Reply reply = co_await std::move(sending);
    // Any other status leaves the cursor and the deletions unsettled, so those deletions are
    // offered again by the next pass.
    if (reply.status != 200)
        co_return 0;
    if (const std::optional<qint64> version = DomainRequest::answeredVersion(reply.body)) {
        // Only an answer the service gave says it has the deletions.
        auto settle = [version = *version, deletedIds = read.deletedIds] {
            storeVoiceCursor(version);
            VoiceSyncStore *store = VoiceSyncStore::installed();
            if (store && !deletedIds.isEmpty())
                store->confirmDeletions(deletedIds);
        };
        QCoro::Task<void> settling = MurmelaSQLiteGate::awaitSync(std::move(settle));
        co_await std::move(settling);
    }
    NotificationCenter::shared().post(QLatin1String(kVoiceDidChange));

    if (!UserDefaults::shared().boolValue(QLatin1String(kCloudAudioKey)))
        co_return 0;
    // Picks from the items just pushed, in their newest-first order, and counts only those that
    // qualify. With 25 recordings waiting and a limit of 10, successful passes take 10, 10 and
    // then 5.
    auto choose = [live = read.live] {
        QStringList uploads;
        for (const VoiceItem &item : live) {
            if (uploads.size() == kVoiceUploadsPerPass)
                break;
            if (hasAudioFile(item) && !VoiceCloudAudioKeys::get(item.id))
                uploads.append(item.id);
        }
        return uploads;
    };
    QCoro::Task<QStringList> choosing = MurmelaSQLiteGate::awaitSync(std::move(choose));
    const QStringList uploads = co_await std::move(choosing);
    // One at a time, so a single recording is held in memory for the uploads. A failed upload is
    // caught and logged inside the call, and the loop goes on with the next item.
    for (const QString &id : uploads) {
        QCoro::Task<void> uploading = uploadCloudAudioIfNeeded(id, baseURL, token);
        co_await std::move(uploading);
    }
    co_return 0;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Recordings go only where the transfer is encrypted.
bool acceptableUploadAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl keeps schemes in lower case, so an address written with HTTPS matches too.
    if (url.scheme() == QLatin1String("https"))
        return true;
    return g_plainLoopbackUploads && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

// `step` is the word placed in the sentence: "upload" with 403 gives "The voice audio upload was
// answered with status 403."
QString statusText(const char *step, int status)
{
    return QStringLiteral("The voice audio %1 was answered with status %2.").arg(QLatin1String(step)).arg(status);
}

} // namespace

QCoro::Task<void> syncVoice(QString baseURL, QString token)
{
    // Static, so all calls share one lane and passes do not overlap.
    static SyncLane lane;
    // Captures copies of the strings, because the lane may start the pass after the caller's
    // arguments are gone.
    SyncLane::Operation pass = [baseURL, token] { return voicePass(baseURL, token); };
    QCoro::Task<int> running = lane.run(std::move(pass));
    co_await std::move(running);
}

// Two exchanges: the account service is asked for an address and a key, then the bytes go to that
// address. The parameters are taken by value because the coroutine uses them after it has been
// suspended.
QCoro::Task<QString> uploadVoiceAudio(
    QString baseURL, QString token, QString voiceID, QByteArray audioData, QString contentType)
{
    // The id is one path segment, whatever characters it holds.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(voiceID));
    // An id "a/b" is passed on as /voice/a%2Fb/audio, so its slash does not split the path.
    const QUrl url = Request::address(baseURL, QStringLiteral("/voice/") + segment + QStringLiteral("/audio"));
    if (!url.isValid() || voiceID.isEmpty())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    // The size is taken here, before the audio is moved into the upload request below.
    const QJsonObject ask {
        {QStringLiteral("content_type"), contentType}, {QStringLiteral("content_length"), qint64(audioData.size())}};
    QCoro::Task<AccountHttp::Reply> asking = DomainRequest::sendJson("POST", url, token, ask);
    const AccountHttp::Reply answer = co_await std::move(asking);
    // Kept apart from other refusals so that callers can tell a service without audio storage from
    // a failed request.
    if (answer.status == 501)
        throw UrlError(UrlError::Code::resourceUnavailable, statusText("request", answer.status));
    if (!answer.isSuccess())
        throw UrlError(UrlError::Code::badServerResponse, statusText("request", answer.status));
    QString parseError;
    const std::optional<QJsonObject> object = json::parseObject(answer.body, &parseError);
    // Valid JSON that is not an object, such as a list, may leave no parse error, hence the
    // fallback text.
    if (!object)
        throw Error(QStringLiteral("json"), 0, parseError.isEmpty() ? QStringLiteral("not a JSON object") : parseError);
    const QJsonValue uploadText = object->value(QStringLiteral("upload_url"));
    const QJsonValue cloudKey = object->value(QStringLiteral("cloud_key"));
    // Strict parsing leaves a malformed address invalid instead of repairing it; a value that is
    // not a string gives an empty address, which is refused as well.
    const QUrl uploadURL = QUrl(uploadText.toString(), QUrl::StrictMode);
    if (!uploadText.isString() || !cloudKey.isString() || !acceptableUploadAddress(uploadURL))
        throw UrlError(
            UrlError::Code::badServerResponse, QStringLiteral("The voice audio upload address is unusable."));

    // The storage is not the account service: it gets the bytes, never the token.
    AccountHttp::Request put;
    put.method = "PUT";
    put.url = uploadURL;
    // The body field carries the raw audio here, and the content type set next describes it. The
    // bytes are moved, not copied, so audioData must not be used afterwards.
    put.jsonBody = std::move(audioData);
    put.contentType = contentType.toUtf8();
    auto pendingExchange = AccountHttp::exchange(std::move(put));
    const AccountHttp::Reply stored = co_await std::move(pendingExchange);
    // The key is returned only after the storage accepted the bytes, so callers never remember a
    // key for audio that did not arrive.
    if (!stored.isSuccess())
        throw UrlError(UrlError::Code::cannotWriteToFile, statusText("upload", stored.status));
    co_return cloudKey.toString();
}

QCoro::Task<void> uploadCloudAudioIfNeeded(QString itemID, QString baseURL, QString token)
{
    // A cheap early exit; the store is looked up again in the gate step because it can be removed
    // before that runs.
    if (!VoiceSyncStore::installed() || !UserDefaults::shared().boolValue(QLatin1String(kCloudAudioKey)))
        co_return;
    // Empty bytes stand for every reason not to upload: no store, a key already remembered, no
    // item, no file or an empty one.
    struct Audio
    {
        QByteArray bytes;
        QString mime;
    };
    // The row, its key and its file are read on the gate's queue, off the main thread.
    auto read = [itemID]() -> Audio {
        VoiceSyncStore *store = VoiceSyncStore::installed();
        // Checked again here, since another upload of the same item may have stored its key after
        // this one was chosen.
        if (!store || VoiceCloudAudioKeys::get(itemID))
            return {};
        const std::optional<VoiceItem> item = store->item(itemID);
        if (!item || !hasAudioFile(*item))
            return {};
        QFile file(QDir(store->audioDirectory()).filePath(item->audioRelpath));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A record without a type is sent as WAV.
        return {file.readAll(), item->mime.isEmpty() ? QStringLiteral("audio/wav") : item->mime};
    };
    QCoro::Task<Audio> reading = MurmelaSQLiteGate::awaitSync(std::move(read));
    Audio audio = co_await std::move(reading);
    if (audio.bytes.isEmpty())
        co_return;
    try {
        QCoro::Task<QString> uploading = uploadVoiceAudio(baseURL, token, itemID, std::move(audio.bytes), audio.mime);
        const QString key = co_await std::move(uploading);
        // Saved on the gate's queue like other store access, and awaited so that the success line
        // is logged only once the key is kept.
        QCoro::Task<void> keeping
            = MurmelaSQLiteGate::awaitSync([itemID, key] { VoiceCloudAudioKeys::set(itemID, key); });
        co_await std::move(keeping);
        MurmelaLog::info(
            QStringLiteral("VoiceLibrary: cloud audio uploaded ") + itemID + QStringLiteral(" key=") + key);
    } catch (const std::exception &error) {
        // No key was stored, so the item still qualifies for a later pass.
        MurmelaLog::info(QStringLiteral("VoiceLibrary: cloud audio upload failed — ") + describe(error));
    }
}

// Applies to the whole process and is consulted when the service's answer arrives, so it must be
// set before that. It never admits plain http to other hosts.
void allowPlainLoopbackUploads(bool allowed)
{
    g_plainLoopbackUploads = allowed;
}

} // namespace murmela::SyncService
