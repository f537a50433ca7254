#include "sync/WholeListSync.h"

#include <type_traits>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include "account/AccountHttp.h"
#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/transforms/CustomTransform.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "sync/DomainRequest.h"
#include "sync/SyncLane.h"
#include "sync/SyncRequest.h"
#include "sync/SyncService.h"
#include "sync/SyncWire.h"

namespace murmela {

namespace {

VoiceWorkflowStore *g_workflowStore = nullptr;

} // namespace

VoiceWorkflowStore *VoiceWorkflowStore::installed()
{
    return g_workflowStore;
}

QList<VoiceWorkflow> VoiceWorkflowStore::enabledItems()
{
    QList<VoiceWorkflow> enabled = load();
    enabled.removeIf([](const VoiceWorkflow &workflow) { return !workflow.enabled; });
    return enabled;
}

void VoiceWorkflowStore::install(VoiceWorkflowStore *store)
{
    g_workflowStore = store;
}

} // namespace murmela

namespace murmela::SyncService {

namespace {

struct RemoteTransform
{
    QString id;
    QString name;
    QString prompt;
    std::optional<HotkeyBinding> shortcut;
    std::optional<bool> enabled;
    std::optional<QString> updatedAt;

    static auto jsonFields()
    {
        using namespace json;
        using T = RemoteTransform;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("prompt", &T::prompt),
            field("shortcut", &T::shortcut), field("enabled", &T::enabled), field("updated_at", &T::updatedAt)};
    }
};

struct RemoteWorkflow
{
    QString id;
    QString name;
    QString prompt;
    std::optional<bool> enabled;
    std::optional<bool> useLifeContext;
    std::optional<bool> appendToLife;
    std::optional<QString> updatedAt;

    static auto jsonFields()
    {
        using namespace json;
        using T = RemoteWorkflow;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("prompt", &T::prompt),
            field("enabled", &T::enabled), field("use_life_context", &T::useLifeContext),
            field("append_to_life", &T::appendToLife), field("updated_at", &T::updatedAt)};
    }
};

QString freshId(const QString &id)
{
    return id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : id;
}

// A step of a domain whose list lives in the configuration or an installed store: on the caller's
// thread, at once.
template <typename F> QCoro::Task<std::invoke_result_t<F>> here(F step)
{
    co_return step();
}

QString recordDigest(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The local list as a pass reads it: the rows, the cursor and, where the store keeps one, its
// change mark (a write is skipped when the user changed the list since).
template <typename Item> struct Snapshot
{
    QList<Item> items;
    qint64 cursor = 0;
    qint64 changes = 0;
};

// What the configuration and the voice workflow store keep: one list under a version, changed
// only on the main thread.
template <typename Self, typename ItemType, typename RemoteType> struct StoredListDomain
{
    using Item = ItemType;
    using Remote = RemoteType;
    using Local = Snapshot<Item>;
    static constexpr bool kAnySuccess = true;

    template <typename F> static auto step(F body) { return here(std::move(body)); }
    static QString key(const Item &item) { return item.id; }
    static QString key(const Remote &remote) { return remote.id; }
    static bool usable(const Remote &) { return true; }
    static QString digest(const Item &item) { return recordDigest(json::encode(item)); }
    // Stored as the service lists them.
    static QList<Item> taken(const QList<Remote> &items)
    {
        QList<Item> list;
        for (const Remote &item : items)
            list.append(Self::local(item));
        return list;
    }
    static std::optional<std::pair<qint64, QList<Remote>>> answer(const QByteArray &body)
    {
        const std::optional<qint64> version = DomainRequest::answeredVersion(body);
        if (!version)
            return std::nullopt;
        return std::pair {*version, QList<Remote> {}};
    }
    // No list of conflicts is kept for these: the local row stays and is sent.
    static int keepConflicts(const QList<Remote> &) { return 0; }
    // Never confirmed: a list kept before the first pass is the user's.
    static bool changedWithoutConfirmation(const Local &local) { return !local.items.isEmpty(); }
};

struct TransformsDomain : StoredListDomain<TransformsDomain, CustomTransform, RemoteTransform>
{
    static constexpr const char *kPath = "/sync/transforms";
    static constexpr const char *kMarkKey = kTransformsSyncedKey;

    ConfigStore *store;

    Local read() const
    {
        const AppConfig &config = store->config();
        return {config.customTransforms.items, config.customTransformsVersion, 0};
    }
    std::optional<Local> write(const QList<Item> &items, std::optional<qint64> version, const Local &) const
    {
        AppConfig &config = store->config();
        config.customTransforms.items = items;
        if (version)
            config.customTransformsVersion = *version;
        store->persist();
        return read();
    }
    // Edits made while the push was out differ from what is confirmed and go with the next pass.
    void settle(qint64 version, const Local &) const { write(read().items, version, {}); }
    static Item local(const Remote &remote)
    {
        return {freshId(remote.id), remote.name, remote.prompt, remote.shortcut, remote.enabled.value_or(true),
            remote.updatedAt};
    }
    static QJsonObject wire(const Item &item)
    {
        QJsonObject object {{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name},
            {QStringLiteral("prompt"), item.prompt}, {QStringLiteral("enabled"), item.enabled}};
        if (item.shortcut)
            object.insert(QStringLiteral("shortcut"), json::encode(*item.shortcut));
        if (item.updatedAt)
            object.insert(QStringLiteral("updated_at"), *item.updatedAt);
        return object;
    }
};

struct WorkflowsDomain : StoredListDomain<WorkflowsDomain, VoiceWorkflow, RemoteWorkflow>
{
    static constexpr const char *kPath = "/sync/workflows";
    static constexpr const char *kMarkKey = kWorkflowsSyncedKey;

    VoiceWorkflowStore *store;

    Local read() const { return {store->load(), store->version(), 0}; }
    std::optional<Local> write(const QList<Item> &items, std::optional<qint64> version, const Local &) const
    {
        store->save(items, version);
        return read();
    }
    void settle(qint64 version, const Local &) const { store->save(store->load(), version); }
    static Item local(const Remote &remote)
    {
        return {freshId(remote.id), remote.name, remote.prompt, remote.enabled.value_or(true),
            remote.useLifeContext.value_or(false), remote.appendToLife.value_or(false),
            remote.updatedAt.value_or(Request::wireDate(QDateTime::currentDateTimeUtc()))};
    }
    static QJsonObject wire(const Item &item)
    {
        // Both switches go out also when off, so that turning one off reaches the service.
        return {{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name},
            {QStringLiteral("prompt"), item.prompt}, {QStringLiteral("enabled"), item.enabled},
            {QStringLiteral("updated_at"), item.updatedAt}, {QStringLiteral("use_life_context"), item.useLifeContext},
            {QStringLiteral("append_to_life"), item.appendToLife}};
    }
};

// The dictionary and the snippets in the local database: a row is its key (the word or the
// trigger) with its value, both trimmed, as the database writes them; each write is a step on the
// SQLite gate, and the user's edits move the list's change mark.
template <typename Self, typename EntryType, typename RemoteType> struct RuleListDomain
{
    using Item = EntryType;
    using Remote = RemoteType;
    using Local = Snapshot<Item>;
    using Answer = ListPutResponse<Remote>;
    static constexpr bool kAnySuccess = false;

    template <typename F> static auto step(F body) { return MurmelaSQLiteGate::awaitSync(std::move(body)); }
    static QString key(const Item &entry) { return Self::keyText(entry).trimmed(); }
    static QString key(const Remote &item) { return Self::keyText(item).trimmed(); }
    static bool usable(const Remote &item)
    {
        return !key(item).isEmpty() && !Self::valueText(item).trimmed().isEmpty();
    }
    static QString digest(const Item &entry) { return Self::valueText(entry).trimmed(); }
    static QList<Item> taken(const QList<Remote> &items)
    {
        QList<Item> entries;
        for (const Remote &item : items)
            entries.append(Self::local(item));
        return entries;
    }
    static Local read()
    {
        LocalDatabase &db = LocalDatabase::shared();
        return {Self::entries(db), Self::cursor(db), db.localChanges(Self::kList)};
    }
    // Skipped when the user changed the list since `seen` was read: that change goes out with the
    // next pass instead of being lost.
    static std::optional<Local> write(const QList<Item> &entries, std::optional<qint64> version, const Local &seen)
    {
        LocalDatabase &db = LocalDatabase::shared();
        if (db.localChanges(Self::kList) != seen.changes)
            return std::nullopt;
        Self::replace(db, entries);
        if (version)
            Self::setCursor(db, *version);
        Local written = read();
        written.changes = seen.changes;
        return written;
    }
    static void settle(qint64 version, const Local &sent)
    {
        LocalDatabase &db = LocalDatabase::shared();
        Self::setCursor(db, version);
        db.settleLocalChanges(Self::kList, sent.changes);
    }
    static std::optional<std::pair<qint64, QList<Remote>>> answer(const QByteArray &body)
    {
        const std::optional<QJsonObject> object = json::parseObject(body);
        const std::optional<Answer> decoded = object ? json::decode<Answer>(*object) : std::nullopt;
        if (!decoded)
            return std::nullopt;
        return std::pair {decoded->version, decoded->conflicts.value_or(QList<Remote> {})};
    }
    static int keepConflicts(const QList<Remote> &conflicts)
    {
        if (conflicts.isEmpty()) {
            Self::clearConflicts();
            return 0;
        }
        // Saving posts the change notification.
        SyncConflictStore::save(QLatin1String(Self::kConflictsKey), conflicts);
        notifyConflicts(QLatin1String(Self::kKind), int(conflicts.size()));
        return int(conflicts.size());
    }
    // Never confirmed: the change mark says whether the user touched the list since the last
    // pass, and rows kept before this account's first pass are the user's too.
    static bool changedWithoutConfirmation(const Local &local)
    {
        return local.changes > 0 || (local.cursor == 0 && !local.items.isEmpty());
    }
};

struct DictionaryDomain : RuleListDomain<DictionaryDomain, DictionaryEntry, RemoteItem>
{
    static constexpr const char *kPath = "/sync/dictionary";
    static constexpr const char *kMarkKey = kDictionarySyncedKey;
    static constexpr const char *kKind = "dictionary";
    static constexpr const char *kConflictsKey = SyncConflictStore::kDictionaryKey;
    static constexpr LocalDatabase::RuleList kList = LocalDatabase::RuleList::dictionary;

    static QList<Item> entries(LocalDatabase &db) { return db.dictionaryEntries(); }
    static qint64 cursor(LocalDatabase &db) { return db.syncVersion(); }
    static void setCursor(LocalDatabase &db, qint64 version) { db.setSyncVersion(version); }
    static void replace(LocalDatabase &db, const QList<Item> &list) { db.replaceDictionary(list); }
    static void clearConflicts() { SyncConflictStore::clearDictionary(); }
    static QString keyText(const Item &entry) { return entry.word; }
    static QString valueText(const Item &entry) { return entry.replacement; }
    static QString keyText(const Remote &item) { return item.word; }
    static QString valueText(const Remote &item) { return item.replacement; }
    static Item local(const Remote &item) { return {0, item.word, item.replacement, QDateTime::currentDateTimeUtc()}; }
    static QJsonObject wire(const Item &entry)
    {
        return {{QStringLiteral("id"), dictionaryItemId(entry.id)}, {QStringLiteral("word"), entry.word},
            {QStringLiteral("replacement"), entry.replacement},
            {QStringLiteral("updated_at"), Request::wireDate(entry.updatedAt)}};
    }
};

struct SnippetsDomain : RuleListDomain<SnippetsDomain, SnippetEntry, RemoteSnippet>
{
    static constexpr const char *kPath = "/sync/snippets";
    static constexpr const char *kMarkKey = kSnippetsSyncedKey;
    static constexpr const char *kKind = "snippets";
    static constexpr const char *kConflictsKey = SyncConflictStore::kSnippetsKey;
    static constexpr LocalDatabase::RuleList kList = LocalDatabase::RuleList::snippets;

    static QList<Item> entries(LocalDatabase &db) { return db.snippetEntries(); }
    static qint64 cursor(LocalDatabase &db) { return db.snippetSyncVersion(); }
    static void setCursor(LocalDatabase &db, qint64 version) { db.setSnippetSyncVersion(version); }
    static void replace(LocalDatabase &db, const QList<Item> &list) { db.replaceSnippets(list); }
    static void clearConflicts() { SyncConflictStore::clearSnippets(); }
    static QString keyText(const Item &entry) { return entry.trigger; }
    static QString valueText(const Item &entry) { return entry.expansion; }
    static QString keyText(const Remote &item) { return item.trigger; }
    static QString valueText(const Remote &item) { return item.expansion; }
    static Item local(const Remote &item) { return {0, item.trigger, item.expansion, QDateTime::currentDateTimeUtc()}; }
    static QJsonObject wire(const Item &entry)
    {
        return {{QStringLiteral("id"), snippetItemId(entry.id)}, {QStringLiteral("trigger"), entry.trigger},
            {QStringLiteral("expansion"), entry.expansion},
            {QStringLiteral("updated_at"), Request::wireDate(entry.updatedAt)}};
    }
};

QString hashed(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The list as the service last confirmed it, per row: a digest of the row's key and one of its
// content (no user text is kept). An older form kept only the whole list's digest and the ids.
struct ConfirmedList
{
    QStringList keys;
    QStringList rows;
    QString digest;
    QStringList ids;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {fieldOr("keys", &ConfirmedList::keys), fieldOr("rows", &ConfirmedList::rows),
            fieldOr("digest", &ConfirmedList::digest), fieldOr("ids", &ConfirmedList::ids)};
    }
};

// Row digest by key digest; an empty row digest stands for a row confirmed in the older form,
// whose content is not known.
using Confirmed = QHash<QString, QString>;

template <typename D> Confirmed confirmedOf(const QList<typename D::Item> &items)
{
    Confirmed confirmed;
    for (const typename D::Item &item : items)
        confirmed.insert(hashed(D::key(item)), hashed(D::digest(item)));
    return confirmed;
}

// The older form's digest of a whole list.
template <typename D> QString wholeDigest(const QList<typename D::Item> &items)
{
    const QByteArray bytes = QJsonDocument(json::encodeValue(items).toArray()).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the service confirmed, and whether the local list changed since. A list never confirmed
// counts as confirmed as it stands unless the domain says the user made it.
template <typename D> std::pair<Confirmed, bool> readConfirmed(const typename D::Local &local)
{
    const std::optional<QJsonObject> object
        = json::parseObject(UserDefaults::shared().stringValue(QLatin1String(D::kMarkKey)).toUtf8());
    const std::optional<ConfirmedList> stored = object ? json::decode<ConfirmedList>(*object) : std::nullopt;
    const Confirmed current = confirmedOf<D>(local.items);
    if (stored && object->contains(QStringLiteral("rows")) && stored->keys.size() == stored->rows.size()) {
        Confirmed confirmed;
        for (qsizetype i = 0; i < stored->keys.size(); ++i)
            confirmed.insert(stored->keys.at(i), stored->rows.at(i));
        return {confirmed, confirmed != current};
    }
    if (stored && !stored->digest.isEmpty()) {
        if (wholeDigest<D>(local.items) == stored->digest)
            return {current, false};
        Confirmed confirmed;
        for (const QString &id : stored->ids)
            confirmed.insert(hashed(id), QString());
        return {confirmed, true};
    }
    const bool changed = D::changedWithoutConfirmation(local);
    return {changed ? Confirmed {} : current, changed};
}

template <typename D> void writeConfirmed(const QList<typename D::Item> &items)
{
    ConfirmedList list;
    for (const typename D::Item &item : items) {
        list.keys.append(hashed(D::key(item)));
        list.rows.append(hashed(D::digest(item)));
    }
    UserDefaults::shared().setValue(QLatin1String(D::kMarkKey),
        QString::fromUtf8(QJsonDocument(json::encode(list)).toJson(QJsonDocument::Compact)));
}

template <typename D> struct MergedList
{
    QList<typename D::Item> items;
    QList<typename D::Remote> conflicts;
};

// Both sides changed since the confirmed list: per row, what changed on one side only is taken
// from it (a deletion included), a row changed on both sides keeps the local content with the
// service's row listed as a conflict, and rows added on either side are kept.
template <typename D>
MergedList<D> mergeLists(
    const QList<typename D::Item> &local, const QList<typename D::Remote> &remote, const Confirmed &confirmed)
{
    // The service's rows by key as a replacement would write them: the later of two rows wins.
    QList<QString> order;
    QHash<QString, typename D::Remote> served;
    // Rows the service names by no id were never confirmed: each comes in as a new row.
    QList<typename D::Item> unnamed;
    for (const typename D::Remote &item : remote) {
        if (!D::usable(item))
            continue;
        const QString key = D::key(item);
        if (key.isEmpty()) {
            unnamed.append(D::local(item));
            continue;
        }
        if (!served.contains(key))
            order.append(key);
        served.insert(key, item);
    }
    MergedList<D> merged;
    QSet<QString> here;
    for (const typename D::Item &item : local) {
        const QString key = D::key(item);
        here.insert(key);
        const auto base = confirmed.constFind(hashed(key));
        const QString mine = hashed(D::digest(item));
        const auto theirs = served.constFind(key);
        if (theirs == served.cend()) {
            // Deleted there and untouched here: the deletion stands.
            if (base == confirmed.cend() || *base != mine)
                merged.items.append(item);
            continue;
        }
        const typename D::Item copy = D::local(*theirs);
        const QString their = hashed(D::digest(copy));
        if (their == mine || base == confirmed.cend() || *base != mine) {
            merged.items.append(item);
            // Both sides wrote this row, each its own way.
            if (their != mine && (base == confirmed.cend() || (!base->isEmpty() && *base != their)))
                merged.conflicts.append(*theirs);
            continue;
        }
        merged.items.append(copy);
    }
    for (const QString &key : order) {
        if (here.contains(key))
            continue;
        const typename D::Remote &item = served.value(key);
        const auto base = confirmed.constFind(hashed(key));
        if (base == confirmed.cend()) {
            merged.items.append(D::local(item));
            continue;
        }
        // Deleted here: the deletion stands; a change made there meanwhile is listed.
        if (!base->isEmpty() && *base != hashed(D::digest(D::local(item))))
            merged.conflicts.append(item);
    }
    merged.items.append(unnamed);
    return merged;
}

// The whole-list rule of every list domain: a list unchanged since the service confirmed it takes
// the service's copy when the service moved on and sends nothing otherwise; a changed list is
// merged row by row with a copy that moved on, then sent whole (an emptied one as []).
template <typename D> QCoro::Task<int> wholeListPass(QString baseURL, QString token, D domain)
{
    using Item = typename D::Item;
    using Remote = typename D::Remote;
    using Local = typename D::Local;
    const QUrl url = Request::address(baseURL, QLatin1String(D::kPath));
    if (!url.isValid())
        co_return 0;
    QCoro::Task<std::optional<RemoteList<Remote>>> fetching = DomainRequest::fetch<RemoteList<Remote>>(url, token);
    const std::optional<RemoteList<Remote>> downloaded = co_await std::move(fetching);
    if (!downloaded)
        co_return 0;
    const RemoteList<Remote> &remote = *downloaded;

    QCoro::Task<Local> reading = D::step([domain] { return domain.read(); });
    Local local = co_await std::move(reading);
    const auto [confirmed, changed] = readConfirmed<D>(local);
    if (!changed) {
        if (local.cursor >= remote.version && !local.items.isEmpty())
            co_return 0;
        auto take = [domain, items = D::taken(remote.items), version = remote.version, local] {
            const std::optional<Local> written = domain.write(items, version, local);
            if (written)
                writeConfirmed<D>(written->items);
        };
        QCoro::Task<void> taking = D::step(std::move(take));
        co_await std::move(taking);
        co_return 0;
    }

    QList<Remote> conflicts;
    if (local.cursor < remote.version) {
        MergedList<D> merged = mergeLists<D>(local.items, remote.items, confirmed);
        conflicts = std::move(merged.conflicts);
        if (confirmedOf<D>(merged.items) != confirmedOf<D>(local.items)) {
            auto write
                = [domain, items = std::move(merged.items), local] { return domain.write(items, std::nullopt, local); };
            QCoro::Task<std::optional<Local>> writing = D::step(std::move(write));
            const std::optional<Local> written = co_await std::move(writing);
            if (!written)
                co_return 0;
            local = *written;
        }
    }

    QJsonArray items;
    for (const Item &item : local.items)
        items.append(D::wire(item));
    const QJsonObject push {{QStringLiteral("base_version"), remote.version}, {QStringLiteral("items"), items}};
    QCoro::Task<AccountHttp::Reply> sending = DomainRequest::sendJson("PUT", url, token, push);
    const AccountHttp::Reply reply = co_await std::move(sending);
    if (D::kAnySuccess ? !reply.isSuccess() : reply.status != 200)
        co_return 0;
    const std::optional<std::pair<qint64, QList<Remote>>> answer = D::answer(reply.body);
    if (!answer)
        co_return 0;
    auto settle = [domain, version = answer->first, local] {
        domain.settle(version, local);
        writeConfirmed<D>(local.items);
    };
    QCoro::Task<void> settling = D::step(std::move(settle));
    co_await std::move(settling);
    conflicts.append(answer->second);
    co_return D::keepConflicts(conflicts);
}

QCoro::Task<int> noPass()
{
    co_return 0;
}

SyncLane &lane(int domain)
{
    static SyncLane lanes[4];
    return lanes[domain];
}

} // namespace

QCoro::Task<int> syncDictionary(QString baseURL, QString token)
{
    SyncLane::Operation pass = [baseURL, token] { return wholeListPass(baseURL, token, DictionaryDomain {}); };
    QCoro::Task<int> running = lane(2).run(std::move(pass));
    co_return co_await std::move(running);
}

QCoro::Task<int> syncSnippets(QString baseURL, QString token)
{
    SyncLane::Operation pass = [baseURL, token] { return wholeListPass(baseURL, token, SnippetsDomain {}); };
    QCoro::Task<int> running = lane(3).run(std::move(pass));
    co_return co_await std::move(running);
}

QCoro::Task<void> syncTransforms(QString baseURL, QString token, ConfigStore *configStore)
{
    if (!configStore)
        co_return;
    SyncLane::Operation pass = [baseURL, token, configStore] {
        return wholeListPass(baseURL, token, TransformsDomain {{}, configStore});
    };
    QCoro::Task<int> running = lane(0).run(std::move(pass));
    co_await std::move(running);
}

QCoro::Task<void> syncWorkflows(QString baseURL, QString token)
{
    if (!VoiceWorkflowStore::installed())
        co_return;
    SyncLane::Operation pass = [baseURL, token] {
        VoiceWorkflowStore *store = VoiceWorkflowStore::installed();
        return store ? wholeListPass(baseURL, token, WorkflowsDomain {{}, store}) : noPass();
    };
    QCoro::Task<int> running = lane(1).run(std::move(pass));
    co_await std::move(running);
}

} // namespace murmela::SyncService
