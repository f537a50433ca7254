/*
 * Checks how calendar links of notes are stored, replaced, ordered and turned into JSON. The tests
 * start from eventLink(), change the fields that matter, write through upsertCalendarLink and read
 * back with calendarLinks, which returns the links of one note. Where the stored form itself
 * matters, a raw connection looks at or alters the table directly. Each test that touches the
 * database makes its own fixture, so no rows pass from one test or data row to the next.
 */
#include <QtTest>

#include "notes/records/NoteCalendarLink.h"
#include "notes/NotesTestSupport.h"
#include "support/TestMain.h"

using murmela::NoteCalendarLink;

namespace {

// A link as this system writes one: the whole event, from Evolution Data Server.
NoteCalendarLink eventLink(const QString &noteID, const QString &itemID, const std::optional<QString> &startAt = {})
{
    NoteCalendarLink link;
    link.provider = QString::fromLatin1(NoteCalendarLink::kEvolutionProvider);
    // The id comes from provider and item alone, not from the note: uid-1 in n1 and uid-1 in n2
    // get the same id. Tests that need two ids for one item have to set one by hand.
    link.id = link.provider + QLatin1Char(':') + itemID + QStringLiteral(":single");
    link.noteID = noteID;
    link.providerItemID = itemID;
    link.titleSnapshot = QStringLiteral("Stand-up");
    link.startAt = startAt;
    link.createdAt = QStringLiteral("2026-03-01T09:00:00Z");
    // Equal times, as for a link that has not been changed since it was made.
    link.updatedAt = link.createdAt;
    return link;
}

} // namespace

class TestNotesCalendarLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenLinkReadsBack()
    {
        murmela::test::NotesFixture fixture;
        // Sets the optional fields too, while the second link leaves them unset, so both a value
        // and its absence must survive the round trip. No note n1 is created: a link can be
        // written without its note.
        NoteCalendarLink full
            = eventLink(QStringLiteral("n1"), QStringLiteral("cal-1/uid-1"), QStringLiteral("2026-03-02T10:00:00Z"));
        full.occurrenceKey = QStringLiteral("20260302T100000Z");
        full.endAt = QStringLiteral("2026-03-02T10:30:00Z");
        full.orphaned = true;
        const NoteCalendarLink bare = eventLink(QStringLiteral("n1"), QStringLiteral("cal-1/uid-2"));
        QVERIFY(fixture.db->upsertCalendarLink(full));
        QVERIFY(fixture.db->upsertCalendarLink(bare));
        // The bare link was written last but comes first, because it has no start.
        QCOMPARE(fixture.db->calendarLinks(QStringLiteral("n1")), (QList {bare, full}));
        QCOMPARE(fixture.raw().column(QStringLiteral("SELECT orphaned FROM note_calendar_links ORDER BY orphaned")),
            (QStringList {QStringLiteral("0"), QStringLiteral("1")}));
        // Writing links puts nothing in the sync journal.
        QCOMPARE(fixture.raw().column(QStringLiteral("SELECT count(*) FROM notes_sync_dirty")),
            QStringList {QStringLiteral("0")});
    }

    void anyNonZeroFlagReadsOrphaned()
    {
        murmela::test::NotesFixture fixture;
        QVERIFY(fixture.db->upsertCalendarLink(eventLink(QStringLiteral("n1"), QStringLiteral("uid-1"))));
        // Written past the store, which itself writes 0 or 1.
        QVERIFY(fixture.raw().exec("UPDATE note_calendar_links SET orphaned = 7;"));
        QVERIFY(fixture.db->calendarLinks(QStringLiteral("n1")).first().orphaned);
    }

    // One row per link id and per occurrence of an item: a write that clashes on either replaces.
    void writesReplaceByIdAndByOccurrence_data()
    {
        QTest::addColumn<NoteCalendarLink>("second");
        QTest::addColumn<QStringList>("firstNoteLinks");
        QTest::addColumn<QStringList>("otherNoteLinks");
        const NoteCalendarLink first = eventLink(QStringLiteral("n1"), QStringLiteral("uid-1"));
        const QString firstID = first.id;

        // Keeps id, note and item, so the new title must replace the old one in place.
        NoteCalendarLink sameID = first;
        sameID.titleSnapshot = QStringLiteral("Renamed");
        QTest::newRow("same id again") << sameID << QStringList {firstID} << QStringList {};

        // With its own id, this link clashes with the first only on the item. The first disappears
        // from n1 although the new one belongs to n2.
        NoteCalendarLink moved = eventLink(QStringLiteral("n2"), QStringLiteral("uid-1"));
        moved.id = QStringLiteral("other-id");
        QTest::newRow("same item, another note") << moved << QStringList {} << QStringList {moved.id};

        // The first link has no occurrence key at all and this one has an empty key. The two must
        // count as the same occurrence, or both links would stay.
        NoteCalendarLink emptyOccurrence = moved;
        emptyOccurrence.occurrenceKey = QString();
        QTest::newRow("empty occurrence is the whole item")
            << emptyOccurrence << QStringList {} << QStringList {moved.id};

        // A real key makes it a different occurrence of uid-1, so neither link replaces the other.
        NoteCalendarLink occurrence = moved;
        occurrence.occurrenceKey = QStringLiteral("20260302T100000Z");
        QTest::newRow("an occurrence beside the whole item")
            << occurrence << QStringList {firstID} << QStringList {moved.id};
    }

    void writesReplaceByIdAndByOccurrence()
    {
        QFETCH(NoteCalendarLink, second);
        QFETCH(QStringList, firstNoteLinks);
        QFETCH(QStringList, otherNoteLinks);
        murmela::test::NotesFixture fixture;
        QVERIFY(fixture.db->upsertCalendarLink(eventLink(QStringLiteral("n1"), QStringLiteral("uid-1"))));
        QVERIFY(fixture.db->upsertCalendarLink(second));
        auto ids = [&fixture](const QString &noteID) {
            QStringList found;
            for (const NoteCalendarLink &link : fixture.db->calendarLinks(noteID))
                found.append(link.id);
            return found;
        };
        QCOMPARE(ids(QStringLiteral("n1")), firstNoteLinks);
        QCOMPARE(ids(QStringLiteral("n2")), otherNoteLinks);
        // Matching ids would not show whether the other fields were replaced, so the whole link is
        // compared.
        if (second.noteID == QStringLiteral("n1"))
            QCOMPARE(fixture.db->calendarLinks(QStringLiteral("n1")), QList {second});
    }

    void linksWithoutStartComeFirstThenByStart()
    {
        murmela::test::NotesFixture fixture;
        // Written in an order that is neither the expected one nor its reverse, so insertion order
        // can't pass for sorting.
        for (const auto &[item, start] :
            {std::pair {QStringLiteral("late"), std::optional(QStringLiteral("2026-03-02T15:00:00Z"))},
                std::pair {QStringLiteral("none"), std::optional<QString>()},
                std::pair {QStringLiteral("early"), std::optional(QStringLiteral("2026-03-02T08:00:00Z"))}})
            QVERIFY(fixture.db->upsertCalendarLink(eventLink(QStringLiteral("n1"), item, start)));
        QStringList items;
        for (const NoteCalendarLink &link : fixture.db->calendarLinks(QStringLiteral("n1")))
            items.append(link.providerItemID);
        QCOMPARE(items, (QStringList {QStringLiteral("none"), QStringLiteral("early"), QStringLiteral("late")}));
    }

    void json()
    {
        NoteCalendarLink link = eventLink(QStringLiteral("n1"), QStringLiteral("uid-1"));
        QJsonObject encoded = murmela::json::encode(link);
        // Unset optional fields are left out of the object, not written as null.
        QVERIFY(!encoded.contains(QStringLiteral("occurrenceKey")));
        QVERIFY(!encoded.contains(QStringLiteral("startAt")));
        QCOMPARE(encoded.value(QStringLiteral("orphaned")), QJsonValue(false));
        QCOMPARE(murmela::json::decode<NoteCalendarLink>(encoded), std::optional(link));

        link.startAt = QStringLiteral("2026-03-02T10:00:00Z");
        QCOMPARE(murmela::json::decode<NoteCalendarLink>(murmela::json::encode(link)), std::optional(link));

        // This object was encoded before startAt was set, which doesn't matter: the missing title
        // alone makes the decoding fail.
        encoded.remove(QStringLiteral("titleSnapshot"));
        QCOMPARE(murmela::json::decode<NoteCalendarLink>(encoded), std::nullopt);
        encoded = murmela::json::encode(link);
        // JSON is stricter than the table: a number is refused as the flag, while the column
        // accepts any non-zero value.
        encoded.insert(QStringLiteral("orphaned"), 1);
        QCOMPARE(murmela::json::decode<NoteCalendarLink>(encoded), std::nullopt);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCalendarLinks)
#include "tst_notescalendarlinks.moc"
