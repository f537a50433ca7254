/*
 * Checks how a sync payload is read from JSON, written back, and stripped of rows that cannot be
 * read. The tests start from four valid sample records, one of each kind, and most change a single
 * key in one of them, so a failure points at that key. Reading is all or nothing and reports the
 * place of the error. takeUnreadRows is the way around that: it removes the bad rows from the
 * object, after which the rest can be read.
 */
#include <QtTest>

#include "notes/records/NotesSyncPayload.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The sample records carry their required keys and few optional ones. A test that writes them back
// compares whole objects, so a key added here must also survive reading and writing.
const char *const kFolder
    = R"({"id":"f1","name":"Work","icon":"folder","sort_order":2,"is_system":false,"updated_at":"2025-03-14T09:26:53Z"})";
const char *const kTag = R"({"id":"t1","slug":"work","display_name":"Work","updated_at":"2025-03-14T09:26:53Z"})";
const char *const kNote = R"({"id":"n1","folder_id":"f1","title":"","body":"b","checklist_json":"[]",)"
                          R"("blocks_json":"[]","pinned":false,"created_at":"2025-03-14T09:26:53Z",)"
                          R"("updated_at":"2025-03-14T09:26:53Z","tag_ids":["t1"]})";
const char *const kReminder = R"({"id":"r1","note_id":"n1","remind_text":"call","remind_at":"2025-03-15T08:00:00Z"})";

// Text that does not parse gives an empty object and no error, so a typo in a sample shows up only
// as missing keys in the tests.
QJsonObject parsed(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// A payload holding one record of each kind, the record under `key` changed by `change`.
QJsonObject payloadWith(const QString &key, const std::function<void(QJsonObject &)> &change)
{
    // Records and keys are parallel arrays: index 2 is the note in one and "notes" in the other,
    // so their order must change together.
    QJsonObject records[] {parsed(kFolder), parsed(kTag), parsed(kNote), parsed(kReminder)};
    const QString keys[] {
        QStringLiteral("folders"), QStringLiteral("tags"), QStringLiteral("notes"), QStringLiteral("reminders")};
    QJsonObject payload;
    for (int i = 0; i < 4; ++i) {
        // A key that matches none of the four leaves every record as it is and never calls the
        // change. That is why callers may pass an empty function together with an empty key;
        // calling an empty std::function would throw.
        if (keys[i] == key)
            change(records[i]);
        payload.insert(keys[i], QJsonArray {records[i]});
    }
    return payload;
}

using Change = std::function<void(QJsonObject &)>;

// Returns a change that adds the key or overwrites its value. The lambda keeps only the pointer to
// the key, so the key must outlive it, as the string literals used below do.
Change set(const char *key, const QJsonValue &value)
{
    return [key, value](QJsonObject &o) { o.insert(QLatin1String(key), value); };
}

// The counterpart of set: the key is gone altogether instead of being null. The same rule about
// the lifetime of the key applies.
Change without(const char *key)
{
    return [key](QJsonObject &o) { o.remove(QLatin1String(key)); };
}

} // namespace

class TestNotesSyncPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEveryRecord()
    {
        const auto payload = NotesSyncPayload::fromJson(payloadWith(QString(), {}));
        QVERIFY(payload);
        QCOMPARE(payload->folders.size(), 1);
        QCOMPARE(payload->folders[0].sort_order, 2);
        // The sample folder has no parent_id, so the field must read as absent and not as an empty
        // id.
        QVERIFY(!payload->folders[0].parent_id);
        QCOMPARE(payload->tags[0].display_name, QStringLiteral("Work"));
        QCOMPARE(payload->notes[0].tag_ids, QStringList {QStringLiteral("t1")});
        QCOMPARE(payload->notes[0].checklist_json, QStringLiteral("[]"));
        QVERIFY(payload->reminders);
        // A reminder of its four required keys reads with every other field absent.
        const NotesSyncPayload::Reminder reminder = payload->reminders->at(0);
        // The fields are given by position. The optional third one sits between required ones and
        // needs an explicit nullopt, and the fourteen after the due time are all empty.
        QCOMPARE(reminder,
            (NotesSyncPayload::Reminder {QStringLiteral("r1"), QStringLiteral("n1"), std::nullopt,
                QStringLiteral("call"), QStringLiteral("2025-03-15T08:00:00Z"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                {}, {}, {}, {}}));
        // Written back, the records hold the keys they were read from and no nulls.
        const QJsonObject written = payload->toJson();
        // QJsonObject compares by keys and values, not by their order in the text. An extra key,
        // even one holding null, would make the objects unequal.
        QCOMPARE(written.value(QLatin1String("folders")).toArray().at(0).toObject(), parsed(kFolder));
        QCOMPARE(written.value(QLatin1String("tags")).toArray().at(0).toObject(), parsed(kTag));
        QCOMPARE(written.value(QLatin1String("notes")).toArray().at(0).toObject(), parsed(kNote));
        QCOMPARE(written.value(QLatin1String("reminders")).toArray().at(0).toObject(), parsed(kReminder));
        QCOMPARE(NotesSyncPayload::fromJson(payload->toJsonBytes()), payload);
    }

    void optionalKeysReadAbsentAndStayOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("key");

        QTest::newRow("note blocks null")
            << QStringLiteral("notes") << set("blocks_json", QJsonValue::Null) << QStringLiteral("blocks_json");
        // blocks_json is the one optional key of this table that its sample record holds, so here
        // it can be removed. The other records lack their key already and get it as null.
        QTest::newRow("note blocks missing")
            << QStringLiteral("notes") << without("blocks_json") << QStringLiteral("blocks_json");
        QTest::newRow("folder parent null")
            << QStringLiteral("folders") << set("parent_id", QJsonValue::Null) << QStringLiteral("parent_id");
        QTest::newRow("tag anchor null") << QStringLiteral("tags") << set("anchor_folder_id", QJsonValue::Null)
                                         << QStringLiteral("anchor_folder_id");
        QTest::newRow("reminder channels null")
            << QStringLiteral("reminders") << set("channels", QJsonValue::Null) << QStringLiteral("channels");
        QTest::newRow("tombstone time null")
            << QStringLiteral("notes") << set("deleted_at", QJsonValue::Null) << QStringLiteral("deleted_at");
    }
    void optionalKeysReadAbsentAndStayOut()
    {
        QFETCH(QString, kind);
        QFETCH(Change, change);
        QFETCH(QString, key);
        const auto payload = NotesSyncPayload::fromJson(payloadWith(kind, change));
        QVERIFY(payload);
        const QJsonObject record = payload->toJson().value(kind).toArray().at(0).toObject();
        // Both null and missing must end as no key at all, so the difference between them is not
        // kept when a record is written back.
        QVERIFY(!record.contains(key));
    }

    // Any bad record fails the whole payload, which then yields nothing to apply.
    void badInputFailsWholeWithItsPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("error");

        // checklist_json holds JSON as text: the string "[]" is valid, a real array is not, even
        // an empty one.
        QTest::newRow("checklist as a nested array")
            << QStringLiteral("notes") << set("checklist_json", QJsonArray {}) << QStringLiteral("notes[0]");
        QTest::newRow("pinned as a number") << QStringLiteral("notes") << set("pinned", 1)
                                            << QStringLiteral("notes[0]: key \"pinned\" has the wrong type");
        // A note with a deletion time still needs all its required keys; being deleted does not
        // excuse a missing title.
        QTest::newRow("tombstone without its title") << QStringLiteral("notes") << Change([](QJsonObject &o) {
            o.insert(QLatin1String("deleted_at"), QStringLiteral("2025-03-16T00:00:00Z"));
            o.remove(QLatin1String("title"));
        }) << QStringLiteral("notes[0]: missing key \"title\"");
        QTest::newRow("tag id not a string in the list")
            << QStringLiteral("notes") << set("tag_ids", QJsonArray {QStringLiteral("t1"), 2})
            << QStringLiteral("\"tag_ids\"");
        // Whole numbers are not rounded: 1.5 fails the folder, as 2.5 does for the radius further
        // down.
        QTest::newRow("sort order with a fraction")
            << QStringLiteral("folders") << set("sort_order", 1.5) << QStringLiteral("sort_order");
        QTest::newRow("system flag as text")
            << QStringLiteral("folders") << set("is_system", QStringLiteral("true")) << QStringLiteral("is_system");
        QTest::newRow("date as a number")
            << QStringLiteral("tags") << set("updated_at", 1710408413) << QStringLiteral("tags[0]: key \"updated_at\"");
        // Null stands for absent only with optional keys. On a required key such as this one it is
        // an error.
        QTest::newRow("null display name")
            << QStringLiteral("tags") << set("display_name", QJsonValue::Null) << QStringLiteral("display_name");
        QTest::newRow("radius with a fraction")
            << QStringLiteral("reminders") << set("location_radius_m", 2.5) << QStringLiteral("reminders[0]");
        QTest::newRow("latitude as text") << QStringLiteral("reminders") << set("location_lat", QStringLiteral("1"))
                                          << QStringLiteral("location_lat");
        QTest::newRow("reminder without its due time")
            << QStringLiteral("reminders") << without("remind_at") << QStringLiteral("remind_at");
        QTest::newRow("a channel that is no string")
            << QStringLiteral("reminders") << set("channels", QJsonArray {true}) << QStringLiteral("channels");
    }
    void badInputFailsWholeWithItsPlace()
    {
        QFETCH(QString, kind);
        QFETCH(Change, change);
        QFETCH(QString, error);
        QString reason;
        QVERIFY(!NotesSyncPayload::fromJson(payloadWith(kind, change), &reason));
        // Rows give only the part of the message that matters to them, from a bare key name to the
        // full text, so this looks for a substring.
        QVERIFY2(reason.contains(error), qPrintable(reason));

        // Taken out as it came, the bad row costs only itself.
        QJsonObject object = payloadWith(kind, change);
        // Must be read before the next call, which removes the row from the object.
        const QJsonObject bad = object.value(kind).toArray().first().toObject();
        const QList<NotesSyncPayload::UnreadRow> unread = NotesSyncPayload::takeUnreadRows(object);
        QCOMPARE(unread.size(), 1);
        QCOMPARE(unread.first().kind, kind);
        // The id is recovered even though the row as a whole cannot be read, because no change in
        // the table touches it.
        QCOMPARE(unread.first().id, std::optional(bad.value(u"id").toString()));
        // The raw text is parsed before it is compared, so spacing and key order in it do not
        // matter.
        QCOMPARE(QJsonDocument::fromJson(unread.first().raw.toUtf8()).object(), bad);
        const std::optional<NotesSyncPayload> rest = NotesSyncPayload::fromJson(object);
        QVERIFY(rest);
        // Four records less the bad one. When the bad row is the reminder, its list must stay
        // behind as an empty array, since reminders is dereferenced here.
        QCOMPARE(rest->folders.size() + rest->tags.size() + rest->notes.size() + rest->reminders->size(), 3);
    }

    void aRowThatIsNoObjectIsTakenOutAsItsText()
    {
        QJsonObject object = payloadWith(QString(), {});
        // Replaces the list of notes with a valid note followed by a bare number.
        object.insert(u"notes"_qs, QJsonArray {parsed(kNote), 7});
        const QList<NotesSyncPayload::UnreadRow> unread = NotesSyncPayload::takeUnreadRows(object);
        // A number has no id to recover, so the id is absent and the raw text is just "7".
        QCOMPARE(unread, (QList<NotesSyncPayload::UnreadRow> {{u"notes"_qs, std::nullopt, u"7"_qs}}));
        QCOMPARE(NotesSyncPayload::fromJson(object)->notes.size(), 1);
        // A second pass finds nothing, as the first has already taken the row out of the object.
        QVERIFY(NotesSyncPayload::takeUnreadRows(object).isEmpty());
    }

    void badEnvelope_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        // The wording of a JSON syntax error is left open. This row relies on the check that some
        // reason is given.
        QTest::newRow("not JSON") << QByteArray("{\"folders\":") << QString();
        QTest::newRow("an array") << QByteArray("[]") << QStringLiteral("not a JSON object");
        // Reminders are missing here too, but only notes is reported, as the reminder list is
        // optional.
        QTest::newRow("no notes") << QByteArray(R"({"folders":[],"tags":[]})") << QStringLiteral("notes: is missing");
        // A null list is not taken as an empty one for the three required lists, whereas reminders
        // may be null.
        QTest::newRow("null tags") << QByteArray(R"({"folders":[],"tags":null,"notes":[]})")
                                   << QStringLiteral("tags: is null");
        QTest::newRow("folders an object")
            << QByteArray(R"({"folders":{},"tags":[],"notes":[]})") << QStringLiteral("folders: is not an array");
        QTest::newRow("a note that is no object")
            << QByteArray(R"({"folders":[],"tags":[],"notes":[[]]})") << QStringLiteral("notes[0]: is not an object");
        QTest::newRow("reminders not a list") << QByteArray(R"({"folders":[],"tags":[],"notes":[],"reminders":1})")
                                              << QStringLiteral("reminders: is not an array");
    }
    void badEnvelope()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QString reason;
        QVERIFY(!NotesSyncPayload::fromJson(bytes, &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY2(reason.contains(error), qPrintable(reason));
    }

    void reminderListAbsentOrEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("present");

        // An unknown key beside the lists does not stop the reading, and the test expects it to be
        // dropped on writing.
        QTest::newRow("absent, with a version beside")
            << QByteArray(R"({"version":3,"folders":[],"tags":[],"notes":[]})") << false;
        QTest::newRow("null") << QByteArray(R"({"folders":[],"tags":[],"notes":[],"reminders":null})") << false;
        QTest::newRow("empty") << QByteArray(R"({"folders":[],"tags":[],"notes":[],"reminders":[]})") << true;
    }
    void reminderListAbsentOrEmpty()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, present);
        const auto payload = NotesSyncPayload::fromJson(bytes);
        QVERIFY(payload);
        // An absent list and an empty one are different states: null and missing give no list, []
        // gives a list with nothing in it.
        QCOMPARE(payload->reminders.has_value(), present);
        if (present)
            QVERIFY(payload->reminders->isEmpty());
        const QJsonObject written = payload->toJson();
        // Folders, tags and notes are written even when empty, which makes three keys. The
        // reminders key is added only if the list is present.
        QCOMPARE(written.keys().size(), present ? 4 : 3);
        QVERIFY(!written.contains(QLatin1String("version")));
        if (present)
            QCOMPARE(written.value(QLatin1String("reminders")), QJsonValue(QJsonArray {}));
    }

    void fullReminderRoundTrips()
    {
        // Every optional field is filled, in declaration order, with mostly distinct values so
        // that two swapped fields would show up in the comparison. The coordinates have fractions
        // and one is negative, to test that doubles survive the trip.
        const NotesSyncPayload::Reminder reminder {QStringLiteral("r1"), QStringLiteral("n1"), QStringLiteral("c1"),
            QStringLiteral("call"), QStringLiteral("2025-03-15T08:00:00Z"), QStringLiteral("2025-03-15T09:00:00Z"),
            QStringLiteral("customCron"), QStringLiteral("0 9 * * 1"),
            QStringList {QStringLiteral("notification"), QStringLiteral("email")}, 48.1374, -11.5755, 150,
            QStringLiteral("Office"), QStringLiteral("Europe/Berlin"), QStringLiteral("manual"),
            QStringLiteral("ext-1"), QStringLiteral("eds"), QStringLiteral("2025-03-15T07:00:00Z"),
            QStringLiteral("2025-03-16T07:00:00Z")};
        NotesSyncPayload payload {{}, {}, {}, QList<NotesSyncPayload::Reminder> {reminder}};
        const QJsonObject written = payload.toJson();
        // Nineteen fields are set, so nineteen keys must appear; a field forgotten in writing
        // lowers the count.
        QCOMPARE(written.value(QLatin1String("reminders")).toArray().at(0).toObject().keys().size(), 19);
        QCOMPARE(NotesSyncPayload::fromJson(written), std::optional(payload));
        // The object above never became text. This pass also goes through the serialized bytes,
        // where numbers are printed and parsed again.
        QCOMPARE(NotesSyncPayload::fromJson(payload.toJsonBytes()), std::optional(payload));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSyncPayload)
#include "tst_notessyncpayload.moc"
