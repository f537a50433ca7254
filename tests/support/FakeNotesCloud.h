#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

namespace murmela::test {

class FakeService;

// The account service's copy of the notes, served by a FakeService at "<prefix>/sync/notes/delta",
// "/sync/notes/page" (pages ordered by id, the cursor the next index) and PUT "/sync/notes". Every
// accepted push takes its rows in by id and answers the next version; the answer is kept under the
// push's idempotency key and replayed, whatever the body, when the key comes again.
class FakeNotesCloud final
{
public:
    explicit FakeNotesCloud(FakeService &service, const QString &prefix = {});

    qint64 version = 0;
    // The copy, tombstones included, by id.
    QMap<QString, QJsonObject> folders;
    QMap<QString, QJsonObject> tags;
    QMap<QString, QJsonObject> notes;
    QMap<QString, QJsonObject> reminders;
    // Status of delta answers; anything but 200 answers that status with no delta.
    int deltaStatus = 200;
    // Status of push answers; anything but 200 takes nothing in.
    int putStatus = 200;
    // Accepted push answers wait this long before they leave.
    int putDelayMs = 0;
    // The next accepted push is taken in, but its answer is lost on the way (502).
    bool loseNextAnswer = false;
    // The next accepted push is taken in, and the connection closes with no answer.
    bool hangUpNextAnswer = false;
    // The "conflicts" of accepted push answers; undefined leaves the key out.
    QJsonValue conflicts = QJsonValue(QJsonValue::Undefined);

    // An edit made on another device: the note (by its "id") stored at the next version.
    void putNote(const QJsonObject &note);
    // A note as the service holds it.
    static QJsonObject note(const QString &id, const QString &title, const QString &updatedAt, const QString &folderID);

private:
    void take(QMap<QString, QJsonObject> &rows, const QString &kind, const QJsonValue &list);

    // "kind:id" -> the version that last wrote the row.
    QHash<QString, qint64> m_changedAt;
    QHash<QByteArray, QJsonObject> m_answers;
};

} // namespace murmela::test
