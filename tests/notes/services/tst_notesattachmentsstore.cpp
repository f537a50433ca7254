/*
 * Checks the local list of attachment records, kept per note under one UserDefaults key. The tests
 * call the store's static functions and, where the stored form matters, read or write the key
 * directly. Each one runs in a temporary home of its own, made in init() and dropped in cleanup(),
 * so that it starts without stored records. Together they fix the order within a note, replacement
 * by id, the JSON layout and the treatment of data that cannot be read.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "notes/services/NotesAttachmentsStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::NotesAttachmentsStore;
using murmela::UserDefaults;
using Attachment = NotesAttachmentsStore::Attachment;

namespace {

const QString kKey = QLatin1String(NotesAttachmentsStore::kDefaultsKey);

// Size and time are constants, so two records built from the same arguments compare equal and
// expected lists can be built afresh.
Attachment attachment(const QString &id, const QString &noteID, const QString &filename = QStringLiteral("a.png"))
{
    return {id, noteID, filename, QStringLiteral("image/png"), 12, QStringLiteral("2026-01-02T03:04:05Z")};
}

// The stored data as JSON; empty when nothing is stored.
QJsonObject storedObject()
{
    // A missing key gives empty bytes, which parse to a null document, and object() on that is an
    // empty object.
    return QJsonDocument::fromJson(UserDefaults::shared().value(kKey).toByteArray()).object();
}

} // namespace

class TestNotesAttachmentsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void listsPerNoteInOrder()
    {
        const Attachment a = attachment(QStringLiteral("a"), QStringLiteral("n1"));
        const Attachment b = attachment(QStringLiteral("b"), QStringLiteral("n1"));
        const Attachment c = attachment(QStringLiteral("c"), QStringLiteral("n2"));
        NotesAttachmentsStore::add(a);
        NotesAttachmentsStore::add(b);
        NotesAttachmentsStore::add(c);
        QCOMPARE(NotesAttachmentsStore::attachments(QStringLiteral("n1")), (QList<Attachment> {a, b}));
        QCOMPARE(NotesAttachmentsStore::attachments(QStringLiteral("n2")), QList<Attachment> {c});
        NotesAttachmentsStore::remove(QStringLiteral("n1"), QStringLiteral("a"));
        QCOMPARE(NotesAttachmentsStore::attachments(QStringLiteral("n1")), QList<Attachment> {b});
        // Another note's record of the same id is not this note's.
        NotesAttachmentsStore::remove(QStringLiteral("n2"), QStringLiteral("b"));
        QCOMPARE(NotesAttachmentsStore::attachments(QStringLiteral("n1")), QList<Attachment> {b});
    }

    // A record with a known id replaces the old one and does not keep its place: a, b and then a
    // new a give b, a, two records and not three.
    void addingAgainMovesTheRecordToTheEnd()
    {
        NotesAttachmentsStore::add(attachment(QStringLiteral("a"), QStringLiteral("n1")));
        NotesAttachmentsStore::add(attachment(QStringLiteral("b"), QStringLiteral("n1")));
        const Attachment renamed = attachment(QStringLiteral("a"), QStringLiteral("n1"), QStringLiteral("new.png"));
        NotesAttachmentsStore::add(renamed);
        QCOMPARE(NotesAttachmentsStore::attachments(QStringLiteral("n1")),
            (QList<Attachment> {attachment(QStringLiteral("b"), QStringLiteral("n1")), renamed}));
    }

    // Removing the last record leaves "n1" with an empty list instead of dropping the key.
    // Removing from a note without records writes an empty list for it too.
    void removeLeavesAnEmptyList()
    {
        NotesAttachmentsStore::add(attachment(QStringLiteral("a"), QStringLiteral("n1")));
        NotesAttachmentsStore::remove(QStringLiteral("n1"), QStringLiteral("a"));
        NotesAttachmentsStore::remove(QStringLiteral("never"), QStringLiteral("x"));
        const QJsonObject stored = storedObject();
        QCOMPARE(stored.value(QStringLiteral("n1")), QJsonValue(QJsonArray {}));
        QCOMPARE(stored.value(QStringLiteral("never")), QJsonValue(QJsonArray {}));
    }

    void readingAnEmptyStoreWritesNothing()
    {
        // Reading must have no side effect: asking for an unknown note returns an empty list and
        // does not create the key.
        QVERIFY(NotesAttachmentsStore::attachments(QStringLiteral("n1")).isEmpty());
        QVERIFY(!UserDefaults::shared().contains(kKey));
    }

    // Bytes of compact UTF-8 JSON with the wire's keys, readable after a restart.
    void storedForm()
    {
        const Attachment a = attachment(QStringLiteral("a"), QStringLiteral("n1"), QStringLiteral("Grüße.png"));
        NotesAttachmentsStore::add(a);
        const QVariant stored = UserDefaults::shared().value(kKey);
        QCOMPARE(stored.typeId(), int(QMetaType::QByteArray));
        // Indented JSON contains line feeds and compact JSON does not, so this tells the two forms
        // apart.
        QVERIFY(!stored.toByteArray().contains('\n'));
        const QJsonObject record = storedObject().value(QStringLiteral("n1")).toArray().at(0).toObject();
        QStringList keys = record.keys();
        keys.sort();
        // These names are what later reads look for. Renaming one would make existing data count
        // as unreadable, and the next write would then drop it.
        QCOMPARE(keys,
            (QStringList {QStringLiteral("content_type"), QStringLiteral("created_at"), QStringLiteral("filename"),
                QStringLiteral("id"), QStringLiteral("note_id"), QStringLiteral("size_bytes")}));
        QCOMPARE(record.value(QStringLiteral("filename")).toString(), QStringLiteral("Grüße.png"));
        // sync() writes pending changes out, so the second UserDefaults object below reads what
        // was saved, as a new process would.
        UserDefaults::shared().sync();
        const UserDefaults afterRestart;
        QCOMPARE(afterRestart.value(kKey), stored);
    }

    // Unreadable data reads as an empty store; the next write keeps only what it writes.
    void unreadableDataCountsAsEmpty_data()
    {
        QTest::addColumn<QVariant>("stored");
        // size_bytes is missing. The record is not read with a size of 0; its note reads as empty
        // and is gone after the next write.
        const QByteArray noSize
            = R"({"n1":[{"id":"a","note_id":"n1","filename":"a","content_type":"c","created_at":"t"}]})";
        QTest::newRow("not JSON") << QVariant(QByteArray("{\"n1\": [oops"));
        QTest::newRow("an array") << QVariant(QByteArray("[]"));
        QTest::newRow("a record without a key") << QVariant(noSize);
        QTest::newRow("a text instead of data") << QVariant(QStringLiteral("{}"));
    }

    void unreadableDataCountsAsEmpty()
    {
        QFETCH(QVariant, stored);
        // The value is set past the store, since add() would write only well-formed data.
        UserDefaults::shared().setValue(kKey, stored);
        QVERIFY(NotesAttachmentsStore::attachments(QStringLiteral("n1")).isEmpty());
        const Attachment b = attachment(QStringLiteral("b"), QStringLiteral("n2"));
        NotesAttachmentsStore::add(b);
        // add() started from an empty store, so n2 is the only key left and nothing of n1 is
        // carried over.
        QCOMPARE(storedObject().keys(), QStringList {QStringLiteral("n2")});
        QCOMPARE(NotesAttachmentsStore::attachments(QStringLiteral("n2")), QList<Attachment> {b});
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesAttachmentsStore)
#include "tst_notesattachmentsstore.moc"
