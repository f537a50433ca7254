/*
 * Plays the server side of notes sync from maps of JSON rows, with a delta, a paged listing and an
 * upload. One version counter ties them together: each accepted upload and each putNote() raises
 * it and stamps the rows it touched in m_changedAt, and the delta picks rows by that stamp.
 * Answers to uploads are kept by idempotency key, so a repeated request is answered again without
 * being applied again. Status, delay and failure fields bend the answers.
 */
#include "support/FakeNotesCloud.h"

#include <QJsonArray>

#include "support/FakeService.h"

namespace murmela::test {

namespace {

// The kind is part of the stamp's key, so a folder and a note may share an id. A row without a
// stamp counts as version 0 and is not listed for a since of 0.
QJsonArray changedSince(
    const QMap<QString, QJsonObject> &rows, const QString &kind, const QHash<QString, qint64> &at, qint64 since)
{
    QJsonArray list;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (at.value(kind + QLatin1Char(':') + it.key()) > since)
            list.append(*it);
    }
    return list;
}

QJsonArray all(const QMap<QString, QJsonObject> &rows)
{
    QJsonArray list;
    for (const QJsonObject &row : rows)
        list.append(row);
    return list;
}

} // namespace

// The handlers capture this object, so it has to live as long as the service may call them.
FakeNotesCloud::FakeNotesCloud(FakeService &service, const QString &prefix)
{
    service.setHandler("GET", prefix + QStringLiteral("/sync/notes/delta"), [this](const RecordedRequest &request) {
        if (deltaStatus != 200)
            return FakeResponse::json(deltaStatus, QJsonObject {{QStringLiteral("error"), QStringLiteral("no")}});
        const qint64 since = request.query.queryItemValue(QStringLiteral("since_version")).toLongLong();
        // At version 5, a since of 5 gets the short answer without lists, while 3 gets the rows
        // stamped 4 or 5. A missing parameter reads as 0.
        if (since >= version)
            return FakeResponse::json(
                200, QJsonObject {{QStringLiteral("version"), version}, {QStringLiteral("unchanged"), true}});
        return FakeResponse::json(200,
            QJsonObject {{QStringLiteral("version"), version},
                {QStringLiteral("folders"), changedSince(folders, QStringLiteral("folder"), m_changedAt, since)},
                {QStringLiteral("tags"), changedSince(tags, QStringLiteral("tag"), m_changedAt, since)},
                {QStringLiteral("notes"), changedSince(notes, QStringLiteral("note"), m_changedAt, since)},
                {QStringLiteral("reminders"),
                    changedSince(reminders, QStringLiteral("reminder"), m_changedAt, since)}});
    });
    service.setHandler("GET", prefix + QStringLiteral("/sync/notes/page"), [this](const RecordedRequest &request) {
        const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
        // The cursor is simply an offset written as text, and it wins over the offset parameter.
        const int start = request.query.hasQueryItem(QStringLiteral("cursor"))
            ? request.query.queryItemValue(QStringLiteral("cursor")).toInt()
            : request.query.queryItemValue(QStringLiteral("offset")).toInt();
        QJsonArray page;
        auto row = notes.cbegin();
        // Capped at the number of notes, because advancing past the end is undefined; a start
        // beyond it gives an empty page. The map is sorted by id, which keeps the order the same
        // from page to page.
        std::advance(row, std::min<qsizetype>(start, notes.size()));
        for (int i = 0; i < limit && row != notes.cend(); ++i, ++row)
            page.append(*row);
        // With 5 notes and a limit of 2, start 2 has more and the next cursor is 4; start 4 is the
        // last page.
        const bool more = start + limit < notes.size();
        // Only the notes are paged; the other lists are sent whole with every page.
        QJsonObject answer {{QStringLiteral("version"), version}, {QStringLiteral("folders"), all(folders)},
            {QStringLiteral("tags"), all(tags)}, {QStringLiteral("notes"), page},
            {QStringLiteral("reminders"), all(reminders)}, {QStringLiteral("notes_total"), int(notes.size())},
            {QStringLiteral("offset"), start}, {QStringLiteral("limit"), limit}, {QStringLiteral("has_more"), more}};
        if (more)
            answer.insert(QStringLiteral("next_cursor"), QString::number(start + limit));
        return FakeResponse::json(200, answer);
    });
    service.setHandler("PUT", prefix + QStringLiteral("/sync/notes"), [this](const RecordedRequest &request) {
        const QByteArray key = request.header("X-Murmela-Idempotency-Key");
        // Looked up before putStatus, so repeating an accepted upload succeeds even after the test
        // has set a failing status.
        if (m_answers.contains(key))
            return FakeResponse::json(200, m_answers.value(key));
        // A refusal changes no row and stores no answer, so the same key can still be applied
        // later.
        if (putStatus != 200)
            return FakeResponse::json(putStatus, QJsonObject {{QStringLiteral("error"), QStringLiteral("refused")}});
        const QJsonObject body = request.jsonBody();
        // Raised before take(), which stamps the rows with it; all rows of one upload share one
        // version.
        ++version;
        take(folders, QStringLiteral("folder"), body.value(QStringLiteral("folders")));
        take(tags, QStringLiteral("tag"), body.value(QStringLiteral("tags")));
        take(notes, QStringLiteral("note"), body.value(QStringLiteral("notes")));
        take(reminders, QStringLiteral("reminder"), body.value(QStringLiteral("reminders")));
        QJsonObject answer {{QStringLiteral("version"), version}};
        if (!conflicts.isUndefined())
            answer.insert(QStringLiteral("conflicts"), conflicts);
        // Stored before the simulated failures below: the client sees an error although its change
        // was kept, and a retry with the same key gets this answer.
        m_answers.insert(key, answer);
        // Each flag works once. With both set, the hang-up comes first and the 502 waits for the
        // next upload that is applied.
        if (hangUpNextAnswer) {
            hangUpNextAnswer = false;
            return FakeResponse::hungUp();
        }
        if (loseNextAnswer) {
            loseNextAnswer = false;
            return FakeResponse::json(502, QJsonObject {{QStringLiteral("error"), QStringLiteral("gateway")}});
        }
        return FakeResponse::json(200, answer).withDelay(putDelayMs);
    });
}

// A row replaces the stored one whole, without comparing dates, and rows not in the list stay. A
// missing list changes nothing.
void FakeNotesCloud::take(QMap<QString, QJsonObject> &rows, const QString &kind, const QJsonValue &list)
{
    for (const QJsonValue &value : list.toArray()) {
        const QString id = value[QStringLiteral("id")].toString();
        rows.insert(id, value.toObject());
        m_changedAt.insert(kind + QLatin1Char(':') + id, version);
    }
}

void FakeNotesCloud::putNote(const QJsonObject &row)
{
    ++version;
    const QString id = row.value(QStringLiteral("id")).toString();
    notes.insert(id, row);
    // The prefix has to match the key changedSince() builds, or the delta would leave the note
    // out.
    m_changedAt.insert(QStringLiteral("note:") + id, version);
}

// Only builds the row; putNote() stores it. Both dates come from updatedAt, and the body from the
// title: "A" gives "A body". The checklist and the blocks are JSON text inside strings, while the
// tag ids are a real array.
QJsonObject FakeNotesCloud::note(
    const QString &id, const QString &title, const QString &updatedAt, const QString &folderID)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("folder_id"), folderID}, {QStringLiteral("title"), title},
        {QStringLiteral("body"), title + QStringLiteral(" body")},
        {QStringLiteral("checklist_json"), QStringLiteral("[]")}, {QStringLiteral("blocks_json"), QStringLiteral("[]")},
        {QStringLiteral("pinned"), false}, {QStringLiteral("created_at"), updatedAt},
        {QStringLiteral("updated_at"), updatedAt}, {QStringLiteral("tag_ids"), QJsonArray()}};
}

} // namespace murmela::test
