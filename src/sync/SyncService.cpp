#include "sync/SyncService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include "account/AccountHttp.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "platform/UserNotificationCenter.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "sync/SyncLane.h"
#include "sync/SyncRequest.h"

namespace murmela::SyncService {

namespace {

using RuleList = LocalDatabase::RuleList;

constexpr int kHistoryUploadLimit = 50;

struct DictionaryDomain
{
    using Entry = DictionaryEntry;
    using Remote = RemoteItem;
    using Answer = RemoteDictionary;
    using PushAnswer = PutResponse;
    static constexpr const char *kPath = "/sync/dictionary";
    static constexpr const char *kKind = "dictionary";
    static constexpr const char *kConflictsKey = SyncConflictStore::kDictionaryKey;
    static constexpr RuleList kList = RuleList::dictionary;

    static QList<Entry> entries(LocalDatabase &db) { return db.dictionaryEntries(); }
    static qint64 cursor(LocalDatabase &db) { return db.syncVersion(); }
    static void setCursor(LocalDatabase &db, qint64 version) { db.setSyncVersion(version); }
    static void replace(LocalDatabase &db, const QList<Entry> &list) { db.replaceDictionary(list); }
    static void clearConflicts() { SyncConflictStore::clearDictionary(); }
    static QString key(const Entry &entry) { return entry.word; }
    static QString value(const Entry &entry) { return entry.replacement; }
    static QString key(const Remote &item) { return item.word; }
    static QString value(const Remote &item) { return item.replacement; }
    static Entry entry(const Remote &item) { return {0, item.word, item.replacement, QDateTime::currentDateTimeUtc()}; }
    static QJsonObject wire(const Entry &entry)
    {
        return {{QStringLiteral("id"), dictionaryItemId(entry.id)}, {QStringLiteral("word"), entry.word},
            {QStringLiteral("replacement"), entry.replacement},
            {QStringLiteral("updated_at"), Request::wireDate(entry.updatedAt)}};
    }
};

struct SnippetsDomain
{
    using Entry = SnippetEntry;
    using Remote = RemoteSnippet;
    using Answer = RemoteSnippets;
    using PushAnswer = SnippetPutResponse;
    static constexpr const char *kPath = "/sync/snippets";
    static constexpr const char *kKind = "snippets";
    static constexpr const char *kConflictsKey = SyncConflictStore::kSnippetsKey;
    static constexpr RuleList kList = RuleList::snippets;

    static QList<Entry> entries(LocalDatabase &db) { return db.snippetEntries(); }
    static qint64 cursor(LocalDatabase &db) { return db.snippetSyncVersion(); }
    static void setCursor(LocalDatabase &db, qint64 version) { db.setSnippetSyncVersion(version); }
    static void replace(LocalDatabase &db, const QList<Entry> &list) { db.replaceSnippets(list); }
    static void clearConflicts() { SyncConflictStore::clearSnippets(); }
    static QString key(const Entry &entry) { return entry.trigger; }
    static QString value(const Entry &entry) { return entry.expansion; }
    static QString key(const Remote &item) { return item.trigger; }
    static QString value(const Remote &item) { return item.expansion; }
    static Entry entry(const Remote &item)
    {
        return {0, item.trigger, item.expansion, QDateTime::currentDateTimeUtc()};
    }
    static QJsonObject wire(const Entry &entry)
    {
        return {{QStringLiteral("id"), snippetItemId(entry.id)}, {QStringLiteral("trigger"), entry.trigger},
            {QStringLiteral("expansion"), entry.expansion},
            {QStringLiteral("updated_at"), Request::wireDate(entry.updatedAt)}};
    }
};

template <typename D> struct LocalList
{
    QList<typename D::Entry> entries;
    qint64 cursor = 0;
    // The list's change mark when it was read.
    qint64 changes = 0;
    // False when the user changed the list in between and nothing was written.
    bool written = true;
};

template <typename D> LocalList<D> readLocal()
{
    LocalDatabase &db = LocalDatabase::shared();
    return {D::entries(db), D::cursor(db), db.localChanges(D::kList)};
}

// The list as LocalDatabase writes it: trimmed, without empty rules, one row per key.
template <typename D> QList<typename D::Entry> entriesOf(const QList<typename D::Remote> &items)
{
    QList<typename D::Entry> entries;
    for (const typename D::Remote &item : items)
        entries.append(D::entry(item));
    return entries;
}

// The service's list in place of the local one, unless the user changed the local one since
// `seen` was read: that change goes out with the next pass instead of being lost.
template <typename D> bool replaceLocal(QList<typename D::Entry> entries, qint64 version, qint64 seen)
{
    LocalDatabase &db = LocalDatabase::shared();
    if (db.localChanges(D::kList) != seen)
        return false;
    D::replace(db, entries);
    D::setCursor(db, version);
    return true;
}

// Both sides changed since the cursor: the local list takes the service's rows it lacks, and the
// service's rows that differ from a local one are listed as conflicts (the local one is sent).
template <typename D>
QList<typename D::Entry> unite(
    const LocalList<D> &local, const QList<typename D::Remote> &remote, QList<typename D::Remote> *conflicts)
{
    QHash<QString, QString> values;
    for (const typename D::Entry &entry : local.entries)
        values.insert(D::key(entry).trimmed(), D::value(entry).trimmed());
    // The service's list as a replacement would write it: trimmed, the later of two rows with one key.
    QList<QString> order;
    QHash<QString, typename D::Remote> served;
    for (const typename D::Remote &item : remote) {
        const QString key = D::key(item).trimmed();
        if (key.isEmpty() || D::value(item).trimmed().isEmpty())
            continue;
        if (!served.contains(key))
            order.append(key);
        served.insert(key, item);
    }
    QList<typename D::Entry> united = local.entries;
    for (const QString &key : order) {
        const typename D::Remote &item = served[key];
        const auto found = values.constFind(key);
        if (found == values.constEnd())
            united.append(D::entry(item));
        else if (*found != D::value(item).trimmed())
            conflicts->append(item);
    }
    return united;
}

template <typename D> LocalList<D> writeUnited(QList<typename D::Entry> united, qint64 seen)
{
    LocalDatabase &db = LocalDatabase::shared();
    if (db.localChanges(D::kList) != seen)
        return {{}, 0, seen, false};
    D::replace(db, united);
    return {D::entries(db), D::cursor(db), seen, true};
}

template <typename D> void settlePush(qint64 version, qint64 seen)
{
    LocalDatabase &db = LocalDatabase::shared();
    D::setCursor(db, version);
    db.settleLocalChanges(D::kList, seen);
}

template <typename D> QCoro::Task<int> rulePass(QString baseURL, QString token)
{
    const QUrl url = Request::address(baseURL, QLatin1String(D::kPath));
    if (!url.isValid())
        co_return 0;
    const std::optional<QByteArray> body = co_await Request::get(url, token);
    if (!body)
        co_return 0;
    const typename D::Answer remote = AccountHttp::decodeBody<typename D::Answer>(*body);

    QCoro::Task<LocalList<D>> reading = MurmelaSQLiteGate::awaitSync(&readLocal<D>);
    LocalList<D> local = co_await std::move(reading);
    // Rows kept before this account's first pass are the user's too, never replaced unseen.
    const bool changed = local.changes > 0 || (local.cursor == 0 && !local.entries.isEmpty());
    if (!changed && (local.cursor < remote.version || local.entries.isEmpty())) {
        auto replace = [entries = entriesOf<D>(remote.items), version = remote.version, seen = local.changes] {
            return replaceLocal<D>(entries, version, seen);
        };
        QCoro::Task<bool> replacing = MurmelaSQLiteGate::awaitSync(std::move(replace));
        co_await std::move(replacing);
        co_return 0;
    }

    QList<typename D::Remote> conflicts;
    if (changed && local.cursor < remote.version) {
        QList<typename D::Entry> united = unite<D>(local, remote.items, &conflicts);
        if (united.size() != local.entries.size()) {
            auto write = [united = std::move(united), seen = local.changes] { return writeUnited<D>(united, seen); };
            QCoro::Task<LocalList<D>> writing = MurmelaSQLiteGate::awaitSync(std::move(write));
            local = co_await std::move(writing);
            if (!local.written)
                co_return 0;
        }
    }

    QJsonArray items;
    for (const typename D::Entry &entry : local.entries)
        items.append(D::wire(entry));
    const QJsonObject push {{QStringLiteral("base_version"), remote.version}, {QStringLiteral("items"), items}};
    const std::optional<QByteArray> answerBody = co_await Request::put(url, token, push);
    if (!answerBody)
        co_return 0;
    const std::optional<QJsonObject> answerObject = json::parseObject(*answerBody);
    const std::optional<typename D::PushAnswer> answer
        = answerObject ? json::decode<typename D::PushAnswer>(*answerObject) : std::nullopt;
    if (!answer)
        co_return 0;
    auto settle = [version = answer->version, seen = local.changes] { settlePush<D>(version, seen); };
    QCoro::Task<void> settling = MurmelaSQLiteGate::awaitSync(std::move(settle));
    co_await std::move(settling);

    conflicts.append(answer->conflicts.value_or(QList<typename D::Remote>()));
    if (conflicts.isEmpty()) {
        D::clearConflicts();
        co_return 0;
    }
    // Saving posts the change notification.
    SyncConflictStore::save(QLatin1String(D::kConflictsKey), conflicts);
    notifyConflicts(QLatin1String(D::kKind), int(conflicts.size()));
    co_return int(conflicts.size());
}

QList<HistoryEntry> mergeHistory(QList<RemoteHistoryItem> items, qint64 version)
{
    LocalDatabase &db = LocalDatabase::shared();
    // A merge that fails leaves the table as it was; the upload below goes on all the same.
    db.mergeCloudHistory(items);
    db.setHistoryCloudVersion(version);
    return db.unsyncedHistory(kHistoryUploadLimit);
}

void markUploaded(const QList<HistoryEntry> &rows, qint64 version)
{
    LocalDatabase &db = LocalDatabase::shared();
    db.setHistoryCloudVersion(version);
    // A row whose mark fails is sent again, under the same id, by a later pass.
    for (const HistoryEntry &row : rows)
        db.markHistorySynced(row.id, historyCloudId(row.id));
}

QCoro::Task<int> historyPass(QString baseURL, QString token)
{
    const QUrl url = Request::address(baseURL, QStringLiteral("/sync/history"));
    if (!url.isValid())
        co_return 0;
    const std::optional<QByteArray> body = co_await Request::get(url, token);
    if (!body)
        co_return 0;
    const RemoteHistory remote = AccountHttp::decodeBody<RemoteHistory>(*body);

    auto merge = [items = remote.items, version = remote.version] { return mergeHistory(items, version); };
    QCoro::Task<QList<HistoryEntry>> merging = MurmelaSQLiteGate::awaitSync(std::move(merge));
    const QList<HistoryEntry> rows = co_await std::move(merging);
    if (rows.isEmpty())
        co_return 0;

    QJsonArray items;
    for (const HistoryEntry &row : rows) {
        items.append(QJsonObject {{QStringLiteral("id"), historyCloudId(row.id)},
            {QStringLiteral("created_at"), Request::wireDate(row.createdAt)}, {QStringLiteral("engine"), row.engine},
            {QStringLiteral("app_name"), row.appName}, {QStringLiteral("raw_text"), row.rawText},
            {QStringLiteral("polished_text"), row.polishedText}});
    }
    const QJsonObject push {{QStringLiteral("base_version"), remote.version}, {QStringLiteral("items"), items}};
    const std::optional<QByteArray> answerBody = co_await Request::put(url, token, push);
    if (!answerBody)
        co_return 0;
    const std::optional<QJsonObject> answerObject = json::parseObject(*answerBody);
    const std::optional<HistoryPutResponse> answer
        = answerObject ? json::decode<HistoryPutResponse>(*answerObject) : std::nullopt;
    if (!answer)
        co_return 0;
    auto mark = [rows, version = answer->version] { markUploaded(rows, version); };
    QCoro::Task<void> marking = MurmelaSQLiteGate::awaitSync(std::move(mark));
    co_await std::move(marking);
    co_return 0;
}

SyncLane &lane(int domain)
{
    static SyncLane lanes[3];
    return lanes[domain];
}

} // namespace

QCoro::Task<int> syncDictionary(QString baseURL, QString token)
{
    SyncLane::Operation pass = [baseURL, token] { return rulePass<DictionaryDomain>(baseURL, token); };
    QCoro::Task<int> running = lane(0).run(std::move(pass));
    co_return co_await std::move(running);
}

QCoro::Task<int> syncSnippets(QString baseURL, QString token)
{
    SyncLane::Operation pass = [baseURL, token] { return rulePass<SnippetsDomain>(baseURL, token); };
    QCoro::Task<int> running = lane(1).run(std::move(pass));
    co_return co_await std::move(running);
}

QCoro::Task<void> syncHistory(QString baseURL, QString token)
{
    SyncLane::Operation pass = [baseURL, token] { return historyPass(baseURL, token); };
    QCoro::Task<int> running = lane(2).run(std::move(pass));
    co_await std::move(running);
}

void notifyConflicts(const QString &kind, int count)
{
    const AppLanguageStore &strings = AppLanguageStore::shared();
    QString label = kind;
    if (kind == QLatin1String("notes"))
        label = strings.t(u"notes.title");
    else if (kind == QLatin1String("snippets"))
        label = strings.t(u"settings.tab.snippets");
    else if (kind == QLatin1String("dictionary"))
        label = strings.t(u"settings.tab.dictionary");
    const QString number = QLocale(toRaw(strings.current())).toString(count);
    const QString body = AppLanguageStore::fillPlaceholders(
        strings.t(u"notify.syncConflict.body").replace(QLatin1String("%d"), number), {label});
    UserNotificationRequest request;
    request.identifier = QLatin1String(kConflictNotificationId);
    request.title = strings.t(u"notify.syncConflict.title");
    request.body = body;
    MurmelaNotifier::post(MurmelaNotificationCategory::Sync, request);
}

} // namespace murmela::SyncService
