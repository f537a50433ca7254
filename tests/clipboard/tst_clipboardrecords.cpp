/*
 * Checks the clipboard's plain values and helper functions, with entries built in memory and no
 * database opened. Most tests are tables: a `_data` slot fills named rows, and Qt Test runs the
 * slot of the same name once per row, which takes its columns with QFETCH. The remaining tests
 * build entries by hand, change one thing at a time and compare the result. The class has no
 * fields, so no entry passes from one test to the next and their order does not matter.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "clipboard/ClipboardCollection.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardEntry.h"
#include "clipboard/ClipboardSimilarity.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TestMain.h"

using namespace murmela;

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and the generated .moc file. A slot ending in `_data` is called to supply rows and is not
// counted as a test itself.
class TestClipboardRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The length limit is counted in characters as a reader sees them: 120 pass whole, while 121
    // are cut to 117 plus the ellipsis, 118 in all.
    void preview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("expected");
        // In UTF-16 this is five code units, two surrogate pairs around a joiner, so cutting by
        // QChar index could split it.
        const QString emoji = QStringLiteral("\U0001F469\u200D\U0001F4BB"); // one character, three code points
        QTest::newRow("blank summary falls back") << "  hello  "
                                                  << "   "
                                                  << "hello";
        QTest::newRow("summary untrimmed") << "text"
                                           << " gist "
                                           << " gist ";
        // Line feeds and spaces behave differently in these rows: two line feeds end as one space,
        // but four spaces end as two. Both fit one pass that halves pairs of spaces after line
        // feeds became spaces: "a\n\nb" gives "a  b", then "a b".
        QTest::newRow("two line feeds one space") << "a\n\nb"
                                                  << ""
                                                  << "a b";
        QTest::newRow("carriage return stays") << "a\rb"
                                               << ""
                                               << "a\rb";
        QTest::newRow("four spaces become two") << "a    b"
                                                << ""
                                                << "a  b";
        QTest::newRow("120 whole") << QString(120, u'x') << "" << QString(120, u'x');
        QTest::newRow("121 cut") << QString(121, u'x') << "" << QString(117, u'x') + QChar(0x2026);
        // 121 of these emoji are 605 code units but 121 characters, so the cut must keep 117 whole
        // emoji, not 117 code units.
        QString emojis;
        for (int i = 0; i < 121; ++i)
            emojis += emoji;
        QString cut;
        for (int i = 0; i < 117; ++i)
            cut += emoji;
        QTest::newRow("emoji counted once") << emojis << "" << cut + QChar(0x2026);
    }
    void preview()
    {
        QFETCH(QString, text);
        QFETCH(QString, summary);
        ClipboardEntry entry;
        entry.text = text;
        // An empty column leaves the optional summary unset, while the row with three blanks sets
        // it, so both an absent and a blank summary are covered.
        if (!summary.isEmpty())
            entry.summary = summary;
        QFETCH(QString, expected);
        QCOMPARE(entry.preview(), expected);
    }

    // The numbers are wrapped in qsizetype because a streamed value must have exactly the type its
    // column was declared with; a plain int would stop the test.
    void counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("characters");
        QTest::addColumn<qsizetype>("lines");
        QTest::newRow("plain") << "hello" << qsizetype(5) << qsizetype(1);
        // The pair \r\n is one character but two cuts: the characters are a, \r\n and b, and the
        // pieces are "a", an empty one and "b".
        QTest::newRow("crlf cuts twice") << "a\r\nb" << qsizetype(3) << qsizetype(3);
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u0085c") << qsizetype(5) << qsizetype(3);
        // The joined emoji counts as one character, and e with its combining accent as another,
        // which makes two.
        QTest::newRow("emoji and accent")
            << QStringLiteral("\U0001F469\u200D\U0001F4BBe\u0301") << qsizetype(2) << qsizetype(1);
    }
    void counts()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, characters);
        QFETCH(qsizetype, lines);
        QCOMPARE(graphemeCount(text), characters);
        QCOMPARE(newlinePieceCount(text), lines);
    }

    void sourceLabel()
    {
        ClipboardEntry entry;
        entry.sourceAppName = QStringLiteral("  Kate ");
        QCOMPARE(entry.sourceLabel(), QStringLiteral("Kate"));
        const QString unknown = AppLanguageStore::shared().t(u"clipboard.unknownApp");
        // Proves the key resolved to a real text. If it came back unchanged, the comparisons below
        // would only match one bare key with another.
        QVERIFY(unknown != QLatin1String("clipboard.unknownApp"));
        entry.sourceAppName = QStringLiteral("   ");
        QCOMPARE(entry.sourceLabel(), unknown);
        // An unset name and a blank one must both end in the label for an unknown app.
        entry.sourceAppName.reset();
        QCOMPARE(entry.sourceLabel(), unknown);
        for (ClipboardContentKind kind : allClipboardContentKinds())
            QVERIFY(!displayName(kind).startsWith(QLatin1String("clipboard.kind.")));
    }

    // Equality looks beyond the id, here at the use count, yet the hashes of both copies agree.
    // Unequal entries may share a hash, but equal ones must never differ in it, or a QSet or QHash
    // would lose them.
    void identity()
    {
        ClipboardEntry a;
        a.id = QStringLiteral("x");
        ClipboardEntry b = a;
        b.useCount = 3;
        QVERIFY(a != b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!fromRaw<ClipboardContentKind>(u"Link"));
    }

    // A kind is found from its text and from a column's UTF-8 bytes alike; only the exact text is.
    void kindsFromTheirTexts()
    {
        for (ClipboardContentKind kind : allClipboardContentKinds()) {
            const QString raw = toRaw(kind);
            // Kept in a variable because the view taken from it does not own its bytes.
            const QByteArray utf8 = raw.toUtf8();
            QCOMPARE(fromRaw<ClipboardContentKind>(QStringView(raw)), kind);
            QCOMPARE(fromRaw<ClipboardContentKind>(QUtf8StringView(utf8)), kind);
            // Near misses made from each valid text: last letter missing, an extra "s", upper case
            // and a leading space. Both overloads must refuse them, so no trimming or case folding
            // may creep in.
            for (const QByteArray &near : {utf8.chopped(1), utf8 + "s", utf8.toUpper(), QByteArray(" ") + utf8}) {
                QVERIFY(!fromRaw<ClipboardContentKind>(QUtf8StringView(near)));
                QVERIFY(!fromRaw<ClipboardContentKind>(QStringView(QString::fromUtf8(near))));
            }
        }
        // A null view names no kind and must give an empty result, not a default kind.
        QVERIFY(!fromRaw<ClipboardContentKind>(QUtf8StringView()));
    }

    // Empty parts between underscores vanish, so "_a__b_" yields the parts a and b and becomes "A
    // B". The rest of each word is lowered, as "RECIPES" shows.
    void nameFromSlug_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::newRow("two words") << "work_notes"
                                   << "Work Notes";
        QTest::newRow("capitals") << "RECIPES"
                                  << "Recipes";
        QTest::newRow("stray underscores") << "_a__b_"
                                           << "A B";
        QTest::newRow("one word") << "travel"
                                  << "Travel";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only underscores") << "___"
                                          << "";
    }
    void nameFromSlug()
    {
        QFETCH(QString, slug);
        QFETCH(QString, name);
        QCOMPARE(ClipboardCollection::nameFromSlug(slug), name);
    }

    void tokenSet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // Runs of a single character, "a" and "I", are dropped, while "42" has two and stays.
        // Words come out in lower case, beyond ASCII too, as the next row shows.
        QTest::newRow("case, punctuation, short runs")
            << "Hello, world! a I 42" << QStringList {u"hello"_qs, u"world"_qs, u"42"_qs};
        QTest::newRow("unicode letters") << QStringLiteral("Привет мир") << QStringList {u"привет"_qs, u"мир"_qs};
        QTest::newRow("no word") << "! 7 ." << QStringList {};
    }
    void tokenSet()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(ClipboardSimilarity::tokenSet(text), QSet<QString>(words.begin(), words.end()));
    }

    // The 0.88 line of the shared-word share: 22 of 25 words is a near-duplicate, 21 of 25 is not.
    void nearDuplicateThreshold_data()
    {
        QTest::addColumn<int>("shared");
        QTest::addColumn<int>("onlyFirst");
        QTest::addColumn<int>("onlySecond");
        QTest::addColumn<bool>("near");
        // The share is shared words over all distinct words: 22 / (22 + 2 + 1) is exactly 0.88 and
        // still counts, so the limit is inclusive; 21 / (21 + 2 + 2) is 0.84.
        QTest::newRow("22 of 25") << 22 << 2 << 1 << true;
        QTest::newRow("21 of 25") << 21 << 2 << 2 << false;
    }
    void nearDuplicateThreshold()
    {
        QFETCH(int, shared);
        QFETCH(int, onlyFirst);
        QFETCH(int, onlySecond);
        QFETCH(bool, near);
        QStringList first;
        QStringList second;
        for (int i = 0; i < shared; ++i)
            first.append(u"word%1"_qs.arg(i));
        second = first;
        for (int i = 0; i < onlyFirst; ++i)
            first.append(u"first%1"_qs.arg(i));
        for (int i = 0; i < onlySecond; ++i)
            second.append(u"second%1"_qs.arg(i));
        // Different separators on each side make sure that the words decide, not the punctuation.
        // The first text is passed with its token set already made, the second as text alone.
        const QString a = first.join(u", "_qs);
        const QString b = second.join(u' ');
        QCOMPARE(ClipboardSimilarity::isNearDuplicate(a, ClipboardSimilarity::tokenSet(a), b), near);
    }

    void exportDocument()
    {
        ClipboardEntry bare;
        bare.id = QStringLiteral("b");
        bare.text = QStringLiteral("plain");
        bare.copiedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5), Qt::UTC);
        ClipboardEntry full = bare;
        full.id = QStringLiteral("f");
        full.sourceAppName = QStringLiteral("Kate");
        full.aiTags = {QStringLiteral("x"), QStringLiteral("y")};
        full.isPinned = true;
        full.useCount = 2;
        const std::optional<QByteArray> data = ClipboardDatabase::exportJSON({bare, full});
        QVERIFY(data);
        const QJsonArray array = QJsonDocument::fromJson(*data).array();
        QCOMPARE(array.size(), 2);
        const QJsonObject first = array[0].toObject();
        // QJsonObject returns its keys sorted, so a new export key belongs at its alphabetical
        // place in this list. The bare entry must carry every key, even those it has no value for.
        QCOMPARE(first.keys(),
            (QStringList {u"ai_tags"_qs, u"collection_id"_qs, u"content_kind"_qs, u"copied_at"_qs, u"detected_lang"_qs,
                u"id"_qs, u"is_pinned"_qs, u"source_app"_qs, u"summary"_qs, u"text"_qs, u"use_count"_qs}));
        // The default "absent" comes back when the value is missing or not a string, so this fails
        // on null: an unset optional has to be written as an empty string.
        QCOMPARE(first[QStringLiteral("source_app")].toString(QStringLiteral("absent")), QString());
        QCOMPARE(first[QStringLiteral("summary")].toString(QStringLiteral("absent")), QString());
        QVERIFY(first[QStringLiteral("ai_tags")].isArray());
        // UTC time to the second, with a Z and no milliseconds.
        QCOMPARE(first[QStringLiteral("copied_at")].toString(), QStringLiteral("2024-05-01T09:30:05Z"));
        const QJsonObject second = array[1].toObject();
        QCOMPARE(second[QStringLiteral("ai_tags")].toArray().size(), 2);
        QCOMPARE(second[QStringLiteral("is_pinned")].toBool(), true);
        QCOMPARE(second[QStringLiteral("use_count")].toInt(), 2);
        QVERIFY(data->contains("\n    ")); // pretty-printed
    }
};

// The .moc file is included after the class because the class is defined in this source file, and
// the generated code needs its full definition.
MURMELA_TEST_GUILESS_MAIN(TestClipboardRecords)
#include "tst_clipboardrecords.moc"
