/*
 * Syncs the history table with the service and posts the notification about sync conflicts. A
 * history pass reads the remote record, merges it into the local database, uploads rows that are
 * still unsynced and marks them once the service has answered. The database steps go through
 * MurmelaSQLiteGate, and one shared SyncLane keeps passes from overlapping. A pass returns 0
 * however it ends, since syncHistory() passes on only its completion or its error.
 */
#include "sync/SyncService.h"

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

// A longer backlog is spread over passes: 120 unsynced rows need three accepted uploads, of 50, 50
// and 20.
constexpr int kHistoryUploadLimit = 50;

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
    auto pendingGet = Request::get(url, token);
    const std::optional<QByteArray> body = co_await std::move(pendingGet);
    if (!body)
        co_return 0;
    // A record that does not decode throws before the database is touched, and the lane hands the
    // error to each caller waiting on this pass.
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
    // The base is the version just read. If the pull gave 12 and the answer says 13, the upload
    // names 12 and markUploaded() then stores 13.
    const QJsonObject push {{QStringLiteral("base_version"), remote.version}, {QStringLiteral("items"), items}};
    auto pendingPut = Request::put(url, token, push);
    const std::optional<QByteArray> answerBody = co_await std::move(pendingPut);
    if (!answerBody)
        co_return 0;
    const std::optional<QJsonObject> answerObject = json::parseObject(*answerBody);
    const std::optional<HistoryPutResponse> answer
        = answerObject ? json::decode<HistoryPutResponse>(*answerObject) : std::nullopt;
    // Without a readable answer the rows stay unmarked, so a later pass can pick them up again.
    if (!answer)
        co_return 0;
    auto mark = [rows, version = answer->version] { markUploaded(rows, version); };
    QCoro::Task<void> marking = MurmelaSQLiteGate::awaitSync(std::move(mark));
    co_await std::move(marking);
    co_return 0;
}

SyncLane &historyLane()
{
    static SyncLane lane;
    return lane;
}

} // namespace

QCoro::Task<void> syncHistory(QString baseURL, QString token)
{
    // The closure owns copies of both strings, because a queued pass may start long after this
    // call was made.
    SyncLane::Operation pass = [baseURL, token] { return historyPass(baseURL, token); };
    QCoro::Task<int> running = historyLane().run(std::move(pass));
    co_await std::move(running);
}

void notifyConflicts(const QString &kind, int count)
{
    const AppLanguageStore &strings = AppLanguageStore::shared();
    // A kind not listed below is shown as it is.
    QString label = kind;
    if (kind == QLatin1String("notes"))
        label = strings.t(u"notes.title");
    else if (kind == QLatin1String("snippets"))
        label = strings.t(u"settings.tab.snippets");
    else if (kind == QLatin1String("dictionary"))
        label = strings.t(u"settings.tab.dictionary");
    // Digits and grouping follow the language chosen in the app, not the system's locale.
    const QString number = QLocale(toRaw(strings.current())).toString(count);
    // The count goes in before the label, so a "%d" inside a label would not be replaced.
    const QString body = AppLanguageStore::fillPlaceholders(
        strings.t(u"notify.syncConflict.body").replace(QLatin1String("%d"), number), {label});
    UserNotificationRequest request;
    request.identifier = QLatin1String(kConflictNotificationId);
    request.title = strings.t(u"notify.syncConflict.title");
    request.body = body;
    MurmelaNotifier::post(MurmelaNotificationCategory::Sync, request);
}

} // namespace murmela::SyncService
