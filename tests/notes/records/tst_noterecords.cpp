/*
 * Checks how note, checklist line, folder and tag records are turned into JSON and back, and when
 * a note counts as empty. Most tests come in pairs: QtTest calls the function ending in _data
 * first, then runs its partner once per row, so a column name and type there must match the QFETCH
 * that reads it. The checklist is tested through several readers that have to agree: the
 * single-line decoder, the list decoder, the text decoder and the plain reader. A recurring rule
 * is that a checklist line that cannot be read is carried along in its unread field instead of
 * being lost. The tests share no changing state, since each one builds its records afresh from the
 * helpers at the top.
 */
#include <QtTest>

#include "notes/records/NoteChecklistItem.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"
#include "notes/records/NotesEmptyGuard.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The id is the non-empty text "line" in every case, so the blank rows also show that an id alone
// does not make a note count as filled.
NoteChecklistItem line(const QString &text, bool checked = false)
{
    return {QStringLiteral("line"), text, checked, std::nullopt};
}

// Sorted, so a test can list the expected keys alphabetically and compare the two lists directly.
QStringList keysOf(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// A fixed moment in UTC keeps the records independent of the clock and of the time zone of the
// machine running the tests.
const QDateTime kNoon = QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

// Each call builds an equal but separate note, which a test may change in one place and compare
// with a fresh one. The reminder on the checklist line and the two tags are needed by the equality
// rows that drop the one and swap the other.
NoteItem sampleNote()
{
    return {QStringLiteral("n1"), QStringLiteral("f1"), QStringLiteral("Title"), QStringLiteral("Body"),
        {{QStringLiteral("c1"), QStringLiteral("milk"), true, QStringLiteral("2025-03-15T08:00:00Z")}},
        QStringLiteral("[]"), false, kNoon, kNoon, {QStringLiteral("t1"), QStringLiteral("t2")}};
}

} // namespace

class TestNoteRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<NoteChecklist>("checklist");
        QTest::addColumn<bool>("empty");

        const NoteChecklist none;
        QTest::newRow("all empty") << QString() << QString() << none << true;
        QTest::newRow("spaces, line feed and tab") << QStringLiteral("   ") << QStringLiteral("\n\t") << none << true;
        // A tick is not content: a line that is checked but holds only a space still leaves the
        // note empty.
        QTest::newRow("ticked line of one space")
            << QString() << QString() << NoteChecklist {line(QStringLiteral(" "), true)} << true;
        // The filled line stands between two blank ones, so a check that looked at only the first
        // or the last line would fail here.
        QTest::newRow("second of three lines has a letter")
            << QString() << QString()
            << NoteChecklist {line(QStringLiteral(" ")), line(QStringLiteral("a")), line(QString())} << false;
        // U+200B has no width but is not white space in Unicode, so a title made of it alone
        // counts as content.
        QTest::newRow("zero-width space title") << QStringLiteral("\u200B") << QString() << none << false;
        QTest::newRow("no-break space and line separator")
            << QString() << QStringLiteral("\u00A0\u2028") << none << true;
        QTest::newRow("paragraph separator, next line, form feed, ideographic space")
            << QStringLiteral("\u2029\u0085\f\u3000") << QStringLiteral("\v\r") << none << true;
        QTest::newRow("title text") << QStringLiteral(" x ") << QString() << none << false;
        QTest::newRow("body text") << QString() << QStringLiteral("\nbody\n") << none << false;
        QTest::newRow("word joiner is not blank") << QString() << QStringLiteral("\u2060") << none << false;
        // QString stores U+1F600 as two surrogate code units, and neither half may be taken for a
        // blank.
        QTest::newRow("character outside the basic plane")
            << QString() << QString::fromUcs4(U"\U0001F600") << none << false;
    }
    void blankNote()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(NoteChecklist, checklist);
        QFETCH(bool, empty);
        QCOMPARE(NotesEmptyGuard::isEmpty(title, body, checklist), empty);
    }

    void trimmingTakesTheBlankCharactersOfBothEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");

        QTest::newRow("spaces and line breaks") << QStringLiteral(" \t a b \r\n") << QStringLiteral("a b");
        QTest::newRow("no-break space and separators")
            << QStringLiteral("\u00A0x\u2028\u2029\u0085") << QStringLiteral("x");
        QTest::newRow("zero-width space stays") << QStringLiteral("\u200Bx ") << QStringLiteral("\u200Bx");
        // Qt treats a null and an empty QString as equal, so the row asks for an empty result and
        // not for a null one.
        QTest::newRow("only blanks") << QStringLiteral("\v\f\u3000") << QString();
        QTest::newRow("nothing") << QString() << QString();
        // The text ends in the low half of a surrogate pair. Trimming from the end must stop
        // there, because dropping one half would break the character.
        QTest::newRow("surrogate pair at the end") << QStringLiteral(" a") + QString::fromUcs4(U"\U0001F600")
                                                   << QStringLiteral("a") + QString::fromUcs4(U"\U0001F600");
    }
    void trimmingTakesTheBlankCharactersOfBothEnds()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(NotesEmptyGuard::trimmed(text), trimmed);
        // Ties both functions to the same set of blank characters: a text is blank exactly when
        // trimming leaves nothing of it.
        QCOMPARE(NotesEmptyGuard::isBlank(text), trimmed.isEmpty());
    }

    // The last two columns matter only for rows that read. The others fill them with empty values,
    // and the test returns before it looks at them.
    void checklistItemDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<std::optional<QString>>("remindAt");
        QTest::addColumn<QStringList>("writtenKeys");

        const QStringList three {QStringLiteral("checked"), QStringLiteral("id"), QStringLiteral("text")};
        // A null reminder and a missing one are the same after reading. Writing leaves the key
        // out, so the null does not come back.
        QTest::newRow("null reminder reads absent, written without it")
            << QByteArray(R"({"id":"a","text":"t","checked":false,"remind_at":null})") << true
            << std::optional<QString>() << three;
        // The reminder is not parsed as a date on reading: "tomorrow 9" passes through as it
        // stands.
        QTest::newRow("reminder kept as its text")
            << QByteArray(R"({"remind_at":"tomorrow 9","checked":true,"text":"t","id":"a"})") << true
            << std::optional<QString>(QStringLiteral("tomorrow 9"))
            << QStringList {QStringLiteral("checked"), QStringLiteral("id"), QStringLiteral("remind_at"),
                   QStringLiteral("text")};
        // An extra key does not make the line unreadable, but the record has no place for it, so
        // "colour" is missing from the three keys written afterwards.
        QTest::newRow("unknown key read and dropped")
            << QByteArray(R"({"id":"a","text":"t","checked":true,"colour":"red"})") << true << std::optional<QString>()
            << three;
        QTest::newRow("no checked key") << QByteArray(R"({"id":"a","text":"t"})") << false << std::optional<QString>()
                                        << QStringList();
        // There is no conversion between JSON types: 1 is not accepted as true, just as 5 is not
        // accepted as a reminder below.
        QTest::newRow("number for checked")
            << QByteArray(R"({"id":"a","text":"t","checked":1})") << false << std::optional<QString>() << QStringList();
        QTest::newRow("null text") << QByteArray(R"({"id":"a","text":null,"checked":true})") << false
                                   << std::optional<QString>() << QStringList();
        QTest::newRow("number for reminder") << QByteArray(R"({"id":"a","text":"t","checked":true,"remind_at":5})")
                                             << false << std::optional<QString>() << QStringList();
    }
    void checklistItemDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(std::optional<QString>, remindAt);
        QFETCH(QStringList, writtenKeys);

        // Decoding one item is strict and gives no value for a bad one. The list decoder further
        // down is lenient about the same item.
        const auto item = json::decode<NoteChecklistItem>(QJsonDocument::fromJson(json).object());
        QCOMPARE(item.has_value(), reads);
        // In a list beside a good line, an item that does not read is kept as it was stored and
        // written back unchanged.
        const QByteArray array = "[{\"id\":\"ok\",\"text\":\"\",\"checked\":true}," + json + "]";
        const auto list = json::decodeValue<NoteChecklist>(QJsonDocument::fromJson(array).array());
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0).id, QStringLiteral("ok"));
        // The unread field is set exactly for the items that the strict decoder refused, so it
        // tells a kept line from one that was read.
        QCOMPARE(list->at(1).unread.has_value(), !reads);
        if (!reads) {
            // A row that does not read ends here, because item holds no value and using it further
            // would be undefined.
            QCOMPARE(json::encodeValue(*list).toArray().at(1), QJsonDocument::fromJson(json).object());
            return;
        }
        QCOMPARE(item->remindAt, remindAt);
        QCOMPARE(keysOf(json::encode(*item)), writtenKeys);
    }

    void checklistText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<NoteChecklist>>("checklist");

        const NoteChecklist two {{QStringLiteral("a"), QStringLiteral("x"), true, QStringLiteral("9:00")},
            {QStringLiteral("b"), QStringLiteral("y/z"), false, std::nullopt}};
        // The two objects give their keys in different orders and the text has blanks around it.
        // Neither may influence the records read.
        QTest::newRow("two lines") << QStringLiteral(
            R"( [{"text":"x","id":"a","checked":true,"remind_at":"9:00"},{"id":"b","text":"y/z","checked":false}] )")
                                   << std::optional(two);
        // An empty array gives a list without lines, which is a different result from the missing
        // value that unreadable text gives.
        QTest::newRow("no lines") << QStringLiteral("[]") << std::optional(NoteChecklist());
        // Expected form of a line without its checked key: id and text are filled in as far as
        // they can be read, checked stays false, and unread holds the whole original object.
        NoteChecklistItem withoutChecked {QStringLiteral("b"), QStringLiteral("y"), false, std::nullopt};
        withoutChecked.unread
            = QJsonObject {{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("text"), QStringLiteral("y")}};
        QTest::newRow("one line without checked kept")
            << QStringLiteral(R"([{"id":"a","text":"x","checked":true},{"id":"b","text":"y"}])")
            << std::optional(
                   NoteChecklist {{QStringLiteral("a"), QStringLiteral("x"), true, std::nullopt}, withoutChecked});
        // Nothing can be taken from a bare number, so the other fields keep their defaults and
        // only unread carries the 1.
        NoteChecklistItem number;
        number.unread = QJsonValue(1);
        QTest::newRow("a line that is no object kept")
            << QStringLiteral(R"([1])") << std::optional(NoteChecklist {number});
        // Leniency ends at the outer level. A bad element is kept inside its list, but a text that
        // is not an array gives no list at all.
        QTest::newRow("an object") << QStringLiteral(R"({"id":"a"})") << std::optional<NoteChecklist>();
        QTest::newRow("empty text") << QString() << std::optional<NoteChecklist>();
        QTest::newRow("broken JSON") << QStringLiteral("[{") << std::optional<NoteChecklist>();
    }
    void checklistText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<NoteChecklist>, checklist);
        const auto decoded = NoteChecklistItem::decodeList(text);
        QCOMPARE(decoded, checklist);
        // Compares records and not texts, so the spacing and key order of the source need not
        // survive. Lines kept as unread have to survive the round trip as well.
        if (decoded)
            QCOMPARE(NoteChecklistItem::decodeList(NoteChecklistItem::encodeList(*decoded)), decoded);
    }

    // The plain reader takes the common form without a document; where it takes a text, it reads
    // what the document reader reads, and it leaves every other text to it.
    void plainChecklistReadsAsTheDocumentDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("plain");

        // The flag says whether the plain reader must take the text itself. False does not mean
        // the text is unreadable, only that the other reader has to decide.
        const auto row
            = [](const char *name, const QByteArray &text, bool plain) { QTest::newRow(name) << text << plain; };
        row("as written", R"([{"checked":false,"id":"c1","text":"follow up"}])", true);
        row("keys in any order, spaced",
            " [ {\"text\" : \"x\",\n\"id\":\"a\",\t\"checked\":true,\"remind_at\":\"9:00\"} ] ", true);
        row("no lines", "[]", true);
        row("no lines, spaced", " [ ] ", true);
        row("null reminder", R"([{"id":"a","text":"x","checked":false,"remind_at":null}])", true);
        row("escapes",
            "[{\"id\":\"a\",\"text\":\"q\\\"b\\\\s\\/\\b\\f\\n\\r\\t\\u0001\\u00e9\\u20ac\",\"checked\":true}]", true);
        row("UTF-8",
            "[{\"id\":\"a\",\"text\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbb\xbf\",\"checked\":true}]",
            true);
        row("empty strings", R"([{"id":"","text":"","checked":false}])", true);
        row("two lines", R"([{"id":"a","text":"x","checked":true},{"id":"b","text":"y","checked":false}])", true);
        // Left to the document reader.
        row("surrogate pair", "[{\"id\":\"a\",\"text\":\"\\ud83d\\ude00\",\"checked\":true}]", false);
        row("lone surrogate", "[{\"id\":\"a\",\"text\":\"\\ud83d\",\"checked\":true}]", false);
        row("noncharacter escaped", "[{\"id\":\"a\",\"text\":\"\\uffff\",\"checked\":true}]", false);
        row("noncharacter", "[{\"id\":\"a\",\"text\":\"\xef\xbf\xbe\",\"checked\":true}]", false);
        // The bytes c0 af spell a slash in two bytes although it fits in one, a form that UTF-8
        // forbids.
        row("overlong UTF-8", "[{\"id\":\"a\",\"text\":\"\xc0\xaf\",\"checked\":true}]", false);
        // The bytes ed a0 80 would stand for U+D800, a surrogate, which has no valid UTF-8 form.
        row("encoded surrogate", "[{\"id\":\"a\",\"text\":\"\xed\xa0\x80\",\"checked\":true}]", false);
        // The byte e2 announces a sequence of three, but the closing quote follows after two.
        row("cut UTF-8", "[{\"id\":\"a\",\"text\":\"\xe2\x82\",\"checked\":true}]", false);
        row("raw control byte", "[{\"id\":\"a\",\"text\":\"a\x01\",\"checked\":true}]", false);
        row("bad escape", "[{\"id\":\"a\",\"text\":\"\\x\",\"checked\":true}]", false);
        row("short unicode escape", "[{\"id\":\"a\",\"text\":\"\\u12\",\"checked\":true}]", false);
        row("another key", R"([{"id":"a","text":"x","checked":true,"color":"red"}])", false);
        row("a key twice", R"([{"id":"a","text":"x","checked":true,"id":"b"}])", false);
        // Once unescaped this key is simply id, yet the plain reader does not take keys that
        // contain an escape.
        row("escaped key", "[{\"\\u0069d\":\"a\",\"text\":\"x\",\"checked\":true}]", false);
        // The document reader still gives a list for this text, with the line kept as unread. The
        // plain reader only handles lines that are complete.
        row("without checked", R"([{"id":"a","text":"x"}])", false);
        row("checked as a number", R"([{"id":"a","text":"x","checked":1}])", false);
        row("reminder as a number", R"([{"id":"a","text":"x","checked":true,"remind_at":5}])", false);
        row("id as null", R"([{"id":null,"text":"x","checked":true}])", false);
        row("a line that is no object", R"([1])", false);
        row("an object", R"({"id":"a"})", false);
        row("trailing comma", R"([{"id":"a","text":"x","checked":true},])", false);
        row("text after", R"([] x)", false);
        row("unclosed", R"([{"id":"a","text":"x","checked":true})", false);
        row("unclosed string", "[{\"id\":\"a\",\"text\":\"x", false);
        row("empty", "", false);
    }
    void plainChecklistReadsAsTheDocumentDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, plain);
        // The reference result is built without the plain reader. It has no value when the text is
        // not a JSON array.
        const auto array = json::parseArray(text);
        const std::optional<NoteChecklist> document
            = array ? json::decodeValue<NoteChecklist>(*array) : std::optional<NoteChecklist>();
        const auto read = NoteChecklistItem::decodePlainList(text);
        QCOMPARE(read.has_value(), plain);
        if (plain)
            QCOMPARE(read, document);
        // Whichever route decodeList takes inside, its result must match the document in every
        // row, including the rows the plain reader declines.
        QCOMPARE(NoteChecklistItem::decodeList(QByteArrayView(text)), document);
    }

    void recordsEqualOnlyWhenEveryFieldIs_data()
    {
        QTest::addColumn<NoteItem>("changed");

        NoteItem note = sampleNote();
        // The order of the tags is part of the record, so swapping two of them makes a different
        // note.
        note.tagIDs = {QStringLiteral("t2"), QStringLiteral("t1")};
        QTest::newRow("tag ids in another order") << note;
        note = sampleNote();
        note.updatedAt = note.updatedAt.addMSecs(1);
        QTest::newRow("one millisecond later") << note;
        note = sampleNote();
        note.checklist[0].remindAt.reset();
        QTest::newRow("line without its reminder") << note;
        note = sampleNote();
        // An empty reminder is still a present one. It differs from the sample's reminder just as
        // a missing one does.
        note.checklist[0].remindAt = QString();
        QTest::newRow("line with an empty reminder") << note;
        note = sampleNote();
        note.id = QStringLiteral("N1");
        QTest::newRow("id in another case") << note;
    }
    void recordsEqualOnlyWhenEveryFieldIs()
    {
        QFETCH(NoteItem, changed);
        // Without this line, a comparison that returned false for any two notes would pass every
        // row.
        QCOMPARE(sampleNote(), sampleNote());
        QVERIFY(!(changed == sampleNote()));
    }

    // A folder at the top has no parent_id key at all. A null under that key is accepted on
    // reading and means the same.
    void folderParentCoding()
    {
        const NoteFolder top {
            QStringLiteral("f1"), std::nullopt, QStringLiteral("Work"), QStringLiteral("folder"), 3, false, kNoon};
        const QJsonObject written = json::encode(top);
        QVERIFY(!written.contains(QLatin1String("parent_id")));
        QCOMPARE(json::decode<NoteFolder>(written), std::optional(top));

        QJsonObject withNull = written;
        withNull.insert(QLatin1String("parent_id"), QJsonValue::Null);
        QCOMPARE(json::decode<NoteFolder>(withNull), std::optional(top));

        NoteFolder child = top;
        child.parentID = QStringLiteral("f0");
        QCOMPARE(json::encode(child).value(QLatin1String("parent_id")).toString(), QStringLiteral("f0"));
        QCOMPARE(json::decode<NoteFolder>(json::encode(child)), std::optional(child));
    }

    // The key names are listed literally because a round trip alone would not notice a key renamed
    // in both the writer and the reader.
    void recordsRoundTripUnderTheirKeys()
    {
        const NoteItem note = sampleNote();
        const QJsonObject noteJson = json::encode(note);
        QCOMPARE(keysOf(noteJson),
            (QStringList {QStringLiteral("blocks_json"), QStringLiteral("body"), QStringLiteral("checklist"),
                QStringLiteral("created_at"), QStringLiteral("folder_id"), QStringLiteral("id"),
                QStringLiteral("pinned"), QStringLiteral("tag_ids"), QStringLiteral("title"),
                QStringLiteral("updated_at")}));
        QCOMPARE(json::decode<NoteItem>(noteJson), std::optional(note));

        const NoteTag tag {
            QStringLiteral("t1"), QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("f1"), kNoon};
        const QJsonObject tagJson = json::encode(tag);
        QCOMPARE(keysOf(tagJson),
            (QStringList {QStringLiteral("anchor_folder_id"), QStringLiteral("display_name"), QStringLiteral("id"),
                QStringLiteral("slug"), QStringLiteral("updated_at")}));
        QCOMPARE(json::decode<NoteTag>(tagJson), std::optional(tag));

        // The parent is set here so that parent_id shows up among the keys, and the sort order is
        // negative to show that the sign survives.
        const NoteFolder folder {QStringLiteral("f1"), QStringLiteral("f0"), QStringLiteral("Inbox"),
            QStringLiteral("tray"), -2, true, kNoon};
        QCOMPARE(keysOf(json::encode(folder)),
            (QStringList {QStringLiteral("icon"), QStringLiteral("id"), QStringLiteral("is_system"),
                QStringLiteral("name"), QStringLiteral("parent_id"), QStringLiteral("sort_order"),
                QStringLiteral("updated_at")}));
        QCOMPARE(json::decode<NoteFolder>(json::encode(folder)), std::optional(folder));
    }

    // A checklist line that does not read costs the note nothing: it is kept as it came and
    // written back so. A note without its checklist does not read.
    void noteWithABadChecklistLineKeepsIt()
    {
        // Starts from a note that reads, so the checklist is the only thing that can cause a
        // difference.
        QJsonObject noteJson = json::encode(sampleNote());
        const QJsonArray lines = QJsonDocument::fromJson(R"([{"id":"a","text":"t"}])").array();
        noteJson.insert(QLatin1String("checklist"), lines);
        const std::optional<NoteItem> note = json::decode<NoteItem>(noteJson);
        QVERIFY(note);
        QCOMPARE(note->checklist.size(), 1);
        QCOMPARE(note->checklist.first().unread, std::optional<QJsonValue>(lines.first()));
        // The part that could be read is available in the ordinary field too, next to the raw
        // value.
        QCOMPARE(note->checklist.first().text, QStringLiteral("t"));
        QCOMPARE(json::encode(*note).value(QLatin1String("checklist")).toArray(), lines);
        // One bad line is tolerated, but a missing list makes the whole note unreadable.
        noteJson.remove(QLatin1String("checklist"));
        QVERIFY(!json::decode<NoteItem>(noteJson));
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file, and the
// meta-object code needs the full class definition.
MURMELA_TEST_GUILESS_MAIN(TestNoteRecords)
#include "tst_noterecords.moc"
