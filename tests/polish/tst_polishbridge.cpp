#include <cstdlib>
#include <cstring>

#include <QtTest>

#include "polish/bridge/PolishBridge.h"
#include "support/TestMain.h"

using murmela::PolishBridge;

namespace {

// What the stand-in library saw on its last call.
struct Seen
{
    int calls = 0;
    // Counts calls with NULL too, so it can be compared with calls.
    int releases = 0;
    QByteArray raw;
    bool beforeIsNull = false;
    QByteArray before;
    QList<QByteArray> dictionary;
    QList<QByteArray> snippets; // trigger, expansion, ...
    QList<QByteArray> segments; // "start end text"
    const char *answer = nullptr; // nullptr: the library returns NULL
};

// Global because the library is a pair of plain function pointers, which cannot carry any state of
// their own.
Seen seen;

char *fakePolish(const char *raw, const char *before_text, const char *const *dictionary, size_t dictionary_count,
    const MurmelaSnippet *snippets, size_t snippet_count, const MurmelaPauseSegment *segments, size_t segment_count)
{
    ++seen.calls;
    // Assigning a C string copies its bytes. The copy is needed because the caller's buffers need
    // not last beyond this call.
    seen.raw = raw;
    seen.beforeIsNull = before_text == nullptr;
    // NULL gives an empty array, the same as "" would, which is why beforeIsNull is recorded
    // separately.
    seen.before = before_text;
    for (size_t i = 0; i < dictionary_count; ++i)
        seen.dictionary.append(dictionary[i]);
    for (size_t i = 0; i < snippet_count; ++i)
        seen.snippets << snippets[i].trigger << snippets[i].expansion;
    for (size_t i = 0; i < segment_count; ++i)
        seen.segments << QByteArray::number(segments[i].start_ms) + ' ' + QByteArray::number(segments[i].end_ms) + ' '
                + segments[i].text;
    // The answer is a heap copy because fakeRelease passes it to free(), which must not be given a
    // string literal.
    return seen.answer ? ::strdup(seen.answer) : nullptr;
}

void fakeRelease(char *text)
{
    ++seen.releases;
    std::free(text);
}

// Both functions travel together, so a result is released by the library that made it.
const PolishBridge::Library fake {fakePolish, fakeRelease};

} // namespace

class TestPolishBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Also sets answer back to nullptr: a test that sets none has a library that returns NULL.
    void init() { seen = Seen(); }

    void whitespaceNeverReachesTheLibrary()
    {
        // Dictionary and before-text are filled here, yet blank raw text alone is enough to skip
        // the call.
        QCOMPARE(PolishBridge::polish(u"   "_qs, {u"x"_qs}, {}, u"before"_qs, {}, fake), QString());
        // The Unicode line separator U+2028 counts as whitespace as well.
        QCOMPARE(PolishBridge::polish(u"\n\u2028\t"_qs, {}, {}, {}, {}, fake), QString());
        QCOMPARE(seen.calls, 0);
    }

    void passesTrimmedRawAndLists()
    {
        seen.answer = "polished";
        // Only raw is trimmed. The before-text of two spaces, the empty term, the empty expansion
        // and the leading space in a segment all arrive unchanged, and so do times that run
        // backwards, are negative or are the largest 64-bit value. Dropping empty entries would
        // shift the lists.
        const QString result = PolishBridge::polish(u"\n  привет мир \n"_qs, {u"LaTeX"_qs, QString(), u"Москва"_qs},
            {{u"sig"_qs, u"Best,\nAnna"_qs}, {u"брб"_qs, QString()}}, u"  "_qs,
            {{0, 1000, u"привет"_qs}, {1900, 1500, u" мир"_qs}, {-5, 9223372036854775807, QString()}}, fake);
        QCOMPARE(result, u"polished"_qs);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.raw, u"привет мир"_qs.toUtf8());
        QVERIFY(!seen.beforeIsNull);
        QCOMPARE(seen.before, QByteArray("  "));
        QCOMPARE(seen.dictionary, (QList<QByteArray> {"LaTeX", "", u"Москва"_qs.toUtf8()}));
        QCOMPARE(seen.snippets, (QList<QByteArray> {"sig", "Best,\nAnna", u"брб"_qs.toUtf8(), ""}));
        QCOMPARE(seen.segments,
            (QList<QByteArray> {
                "0 1000 " + u"привет"_qs.toUtf8(), "1900 1500 " + u" мир"_qs.toUtf8(), "-5 9223372036854775807 "}));
        QCOMPARE(seen.releases, 1);
    }

    void emptyInputsReachTheLibraryAsNullAndZero()
    {
        seen.answer = "x";
        // Here the null before-text arrives as NULL, whereas the two spaces in the test above
        // arrive as text.
        PolishBridge::polish(u"hello"_qs, {}, {}, QString(), {}, fake);
        QVERIFY(seen.beforeIsNull);
        QVERIFY(seen.dictionary.isEmpty() && seen.snippets.isEmpty() && seen.segments.isEmpty());
    }

    void nullResultGivesTheTrimmedRaw()
    {
        // No answer is set, so the library returns NULL and the user's words come back without the
        // outer whitespace instead of being lost.
        QCOMPARE(PolishBridge::polish(u"  keep me \n"_qs, {}, {}, {}, {}, fake), u"keep me"_qs);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.releases, 1); // NULL goes back to the library too
    }

    void invalidUtf8ResultIsRepaired()
    {
        // The byte FF cannot occur in UTF-8. It becomes one replacement character and the text
        // before it is kept.
        seen.answer = "ok \xFF";
        QCOMPARE(PolishBridge::polish(u"x"_qs, {}, {}, {}, {}, fake), u"ok \uFFFD"_qs);
    }

    void realLibrary_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("beforeText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("punctuation") << u"  hello I am here\n"_qs << QString() << u"Hello, I am here."_qs;
        // The before-text ends in a comma, so the sentence goes on and "and" keeps its small
        // letter once "um" is dropped.
        QTest::newRow("continuing") << u"um and latex"_qs << u"We use,"_qs << u"and LaTeX."_qs;
        // A before-text of spaces only does not count as a sentence to continue, so "Ok" gets its
        // capital.
        QTest::newRow("spaces before") << u"ok"_qs << u"   "_qs << u"Ok."_qs;
        QTest::newRow("Russian") << u"я думаю что брб"_qs << QString() << u"Я думаю, что скоро вернусь."_qs;
        QTest::newRow("whitespace") << u" \n "_qs << QString() << QString();
    }

    void realLibrary()
    {
        QFETCH(QString, raw);
        QFETCH(QString, beforeText);
        QFETCH(QString, expected);
        const QList<PolishBridge::SnippetPair> snippets = {{u"брб"_qs, u"скоро вернусь"_qs}};
        // The same segments go with every row, though their words occur only in the first.
        const QList<PolishBridge::PauseSegment> segments = {{0, 10, u"hello"_qs}, {900, 1000, u"here"_qs}};
        QCOMPARE(PolishBridge::polish(raw, {u"LaTeX"_qs}, snippets, beforeText, segments), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishBridge)
#include "tst_polishbridge.moc"
