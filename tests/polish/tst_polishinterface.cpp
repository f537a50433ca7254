/*
 * Calls the C function with raw pointers and counts to pin down what it does with null, invalid
 * and empty input, and runs prepared calls from several threads at once. A null result means the
 * raw text was refused, while an empty string is a valid answer, so most checks compare a
 * std::optional that keeps the two apart. Each result pointer held here goes either to
 * PolishCall::take or to murmela_string_free, not to both. Qt Test runs the slots in the order
 * they are declared, so the thread test must stay first.
 */
#include <thread>
#include <vector>

#include <QtTest>

#include "PolishCall.h"
#include "support/TestMain.h"

namespace {

// Takes bytes instead of a QString, so a test can send sequences that are not valid UTF-8. The
// lists are null with zero counts.
std::optional<QString> polishBytes(const char *raw, const char *before = nullptr)
{
    return PolishCall::take(murmela_polish(raw, before, nullptr, 0, nullptr, 0, nullptr, 0));
}

} // namespace

// The C interface: input checks, lists with holes, ownership and threads.
class TestPolishInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threadsGetTheSameResultsAsOne()
    {
        // The calls mix languages and inputs. The text before the second one ends in a comma, so
        // its result starts in lower case; in the fourth only addr expands, as one dictation uses
        // one snippet.
        const std::vector<PolishCall> calls = {
            PolishCall(u"um hello I am here and I like latex"_qs, std::nullopt, {u"LaTeX"_qs}),
            PolishCall(u"я думаю что это правда"_qs, u"Итак,"_qs),
            PolishCall(u"ну короче он ушел потому что устал"_qs),
            PolishCall(
                u"send addr now and sig"_qs, std::nullopt, {}, {u"addr"_qs, u"12 Main St"_qs, u"sig"_qs, u"S"_qs}),
            PolishCall(u"is it raining, like, today"_qs),
            PolishCall(u"  "_qs),
        };
        // Known answers rather than a first single-threaded run, so that the threads also race
        // for the first use of the shared patterns: this test runs first.
        const std::vector<std::optional<QString>> expected = {
            u"Hello, I am here, and I like LaTeX."_qs,
            u"я думаю, что это правда."_qs,
            u"Короче он ушел, потому что устал."_qs,
            u"Send 12 Main St now and sig."_qs,
            u"Is it raining today?"_qs,
            QString(),
        };

        constexpr int threadCount = 8;
        // One counter per thread, so the threads never write to the same element and need no lock.
        // The check itself waits until they have finished.
        std::vector<int> mismatches(threadCount, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // t is captured by value because the loop goes on changing it; the rest is captured by
            // reference and outlives the threads, which are joined in this function.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 50; ++round) {
                    for (size_t i = 0; i < calls.size(); ++i) {
                        // Each thread starts at an offset, so different calls overlap: with six
                        // calls, thread 3 starts at call 3 and thread 7 at call 1.
                        if (calls[(i + size_t(t)) % calls.size()].run() != expected[(i + size_t(t)) % calls.size()])
                            ++mismatches[size_t(t)];
                    }
                }
            });
        }
        // Joining must come before the counters are read, and destroying a thread that is still
        // joinable would end the program.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(mismatches, std::vector<int>(threadCount, 0));
    }

    void nullRawGivesNull() { QCOMPARE(murmela_polish(nullptr, "x", nullptr, 0, nullptr, 0, nullptr, 0), nullptr); }

    void invalidUtf8RawGivesNull_data()
    {
        QTest::addColumn<QByteArray>("raw");
        // 0xC3 announces one more byte in the range 0x80 to 0xBF, but 0x28 is a plain bracket. In
        // these literals a hex escape swallows every hex digit that follows, so a letter from a to
        // f must not come right after one.
        QTest::newRow("bad continuation") << QByteArray("ab\xC3\x28");
        QTest::newRow("lone continuation") << QByteArray("\x80 hello");
        // Decoded loosely, these two bytes would give U+002F, which has a valid one-byte form; the
        // next row does the same with three bytes.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("cut short") << QByteArray("hello \xE2\x82");
        QTest::newRow("0xFF") << QByteArray("\xFF");
    }

    void invalidUtf8RawGivesNull()
    {
        QFETCH(QByteArray, raw);
        QCOMPARE(murmela_polish(raw.constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0), nullptr);
    }

    void emptyResultsAreStringsNotNull_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII whitespace") << u"  \t\n\r "_qs;
        QTest::newRow("Unicode whitespace") << u"\u00A0\u2003\u3000\u2028"_qs;
        QTest::newRow("only fillers") << u"um, uh"_qs;
        QTest::newRow("only Russian fillers") << u"ну, э-э"_qs;
    }

    void emptyResultsAreStringsNotNull()
    {
        QFETCH(QString, raw);
        const std::optional<QString> result = PolishCall(raw).run();
        // QVERIFY leaves the slot on failure, so the dereference below is reached only with a
        // value.
        QVERIFY(result.has_value());
        QCOMPARE(*result, QString());
    }

    void fourByteCharactersSurvive()
    {
        // The character takes two UTF-16 units in a QString, so a step that handled single units
        // could split it.
        QCOMPARE(polishBytes("send \xF0\x9F\x98\x80 now"), std::optional<QString>(u"Send \U0001F600 now."_qs));
    }

    void invalidBeforeTextCountsAsEmpty()
    {
        // The capital shows that the whole text is dropped: had "ab," been kept, its comma would
        // make the result start in lower case.
        QCOMPARE(polishBytes("hello", "ab,\xFF"), std::optional<QString>(u"Hello."_qs));
    }

    void nullArraysWithCountsAreEmpty()
    {
        // A null list counts as empty whatever its count says, so "latex" keeps its spelling.
        char *result = murmela_polish("i like latex", nullptr, nullptr, 5, nullptr, 7, nullptr, 9);
        QCOMPARE(PolishCall::take(result), std::optional<QString>(u"I like latex."_qs));
    }

    void nullAndInvalidEntriesAreSkipped()
    {
        // Only "LaTeX", the "my doc" snippet and the last segment are usable. The snippet first
        // gives "the LATEX document", then the dictionary corrects the spelling, so this also
        // fixes the order of those two steps.
        const char *dictionary[] = {nullptr, "\xC3\x28", "LaTeX", ""};
        const MurmelaSnippet snippets[]
            = {{"latex", nullptr}, {nullptr, "nothing"}, {"\xFFlatex", "bad"}, {"my doc", "the LATEX document"}};
        const MurmelaPauseSegment segments[] = {{0, 500, nullptr}, {600, 100, "\xFF"}, {900, 1400, "my doc"}};
        char *result = murmela_polish("send my doc", "\xFE", dictionary, 4, snippets, 4, segments, 3);
        QCOMPARE(PolishCall::take(result), std::optional<QString>(u"Send the LaTeX document."_qs));
    }

    void inputsAreNotChanged()
    {
        // Writable arrays instead of literals, so that a write by the call would show up in the
        // comparisons below.
        char raw[] = "um hello";
        char term[] = "Hello";
        const char *dictionary[] = {term};
        char *result = murmela_polish(raw, nullptr, dictionary, 1, nullptr, 0, nullptr, 0);
        QCOMPARE(PolishCall::take(result), std::optional<QString>(u"Hello."_qs));
        QCOMPARE(QByteArray(raw), QByteArray("um hello"));
        QCOMPARE(QByteArray(term), QByteArray("Hello"));
    }

    void freeAcceptsNull() { murmela_string_free(nullptr); }

    void resultsAreIndependentAllocations()
    {
        char *first = murmela_polish("one", nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        char *second = murmela_polish("one", nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        // Equal texts must still have separate buffers: the second is read after the first has
        // been freed.
        QVERIFY(first && second && first != second);
        QCOMPARE(QByteArray(first), QByteArray("One."));
        murmela_string_free(first);
        QCOMPARE(QByteArray(second), QByteArray("One."));
        murmela_string_free(second);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishInterface)
#include "tst_polishinterface.moc"
