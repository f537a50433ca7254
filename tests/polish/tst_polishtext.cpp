/*
 * Checks the text helpers of the polish core in a test class that needs no GUI. The tables hold
 * QString values while the helpers work on UTF-8 std::string, so s() converts on the way in and
 * q() on the way out. Where a test has a function with the suffix _data, that one fills the rows
 * and its partner runs once for each row. The tests share no data, but they do share the process
 * environment, which has to be set before the first threshold is read.
 */
#include <string>

#include <QtTest>

#include "polish/core/Pattern.h"
#include "polish/core/Pause.h"
#include "polish/core/Rules.h"
#include "polish/core/Text.h"
#include "support/TestMain.h"

using namespace murmela::polish;

namespace {

// Reads the bytes as UTF-8, so a failed comparison prints readable text instead of raw bytes.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string s(const QString &text)
{
    return text.toStdString();
}

} // namespace

// The shared helpers every rule builds on: patterns, escaping, case, trimming, spacing and the
// pause thresholds.
class TestPolishText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this by name before the first test function. The value has spaces around it, so
    // the later check for 1200 also covers trimming.
    void initTestCase()
    {
        // The thresholds are read once per process: set them before anything reads them.
        qputenv("POLISH_PAUSE_SENTENCE_MS", " 1200 ");
        // Removes a value inherited from the shell, so that the default of 450 is what the next
        // test sees.
        qunsetenv("POLISH_PAUSE_COMMA_MS");
    }

    // The first two checks make the values stick; the new settings of 300 must then have no
    // effect. Changing the environment before those checks would test nothing.
    void thresholdsAreReadOnce()
    {
        QCOMPARE(qint64(pause_sentence_threshold_ms()), qint64(1200));
        QCOMPARE(qint64(pause_comma_threshold_ms()), qint64(450));
        qputenv("POLISH_PAUSE_SENTENCE_MS", "300");
        qputenv("POLISH_PAUSE_COMMA_MS", "300");
        QCOMPARE(qint64(pause_sentence_threshold_ms()), qint64(1200));
        QCOMPARE(qint64(pause_comma_threshold_ms()), qint64(450));
    }

    // The fallback in the test is 800, so a row that expects 800 is a rejected or missing value.
    // The set column is needed because a null and an empty QByteArray compare equal, while an
    // unset and an empty variable are different inputs.
    void thresholdParsing_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("set");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("unset") << QByteArray() << false << qint64(800);
        QTest::newRow("digits") << QByteArray("1200") << true << qint64(1200);
        QTest::newRow("spaces around") << QByteArray(" \t1200\n") << true << qint64(1200);
        QTest::newRow("plus") << QByteArray("+900") << true << qint64(900);
        QTest::newRow("one") << QByteArray("1") << true << qint64(1);
        // The largest signed 64-bit number is still accepted. The overflow row is one higher and
        // has to give the fallback, not wrap around to a negative number.
        QTest::newRow("largest") << QByteArray("9223372036854775807") << true << qint64(9223372036854775807);
        QTest::newRow("zero") << QByteArray("0") << true << qint64(800);
        QTest::newRow("negative") << QByteArray("-5") << true << qint64(800);
        // Fits in 64 bits, so it is turned down for not being positive rather than for its size.
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << true << qint64(800);
        QTest::newRow("letters") << QByteArray("abc") << true << qint64(800);
        QTest::newRow("fraction") << QByteArray("1.5") << true << qint64(800);
        QTest::newRow("empty") << QByteArray("") << true << qint64(800);
        QTest::newRow("sign alone") << QByteArray("+") << true << qint64(800);
        QTest::newRow("two signs") << QByteArray("+-5") << true << qint64(800);
        QTest::newRow("inner space") << QByteArray("1 200") << true << qint64(800);
        QTest::newRow("overflow") << QByteArray("9223372036854775808") << true << qint64(800);
        QTest::newRow("not UTF-8") << QByteArray("12\xFF") << true << qint64(800);
    }

    void thresholdParsing()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, set);
        QFETCH(qint64, expected);
        const std::string bytes = value.toStdString();
        // The view points into bytes, which is why that string is a named local that lives until
        // the call is over.
        const auto input = set ? std::optional<std::string_view>(bytes) : std::nullopt;
        QCOMPARE(qint64(parse_pause_threshold(input, 800)), expected);
    }

    // Each literal must match itself once escaped and must not match its lookalike. Unescaped, a.c
    // would also match abc, and (?i)A would also match a.
    void escapedLiteralsMatchThemselves_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("lookalike");
        QTest::newRow("dot") << u"a.c"_qs << u"abc"_qs;
        QTest::newRow("class") << u"[a-z]"_qs << u"q"_qs;
        QTest::newRow("group and alternation") << u"(a|b)"_qs << u"a"_qs;
        QTest::newRow("quantifiers") << u"a+?*{2}"_qs << u"aa"_qs;
        QTest::newRow("anchors") << u"^x$"_qs << u"x"_qs;
        // Escaping by merely wrapping the text in \Q and \E would fail here, because the literal's
        // own \E would end the quoting early.
        QTest::newRow("quoting escapes") << u"\\Q.\\E"_qs << u"."_qs;
        QTest::newRow("backslash escapes") << u"\\d\\w"_qs << u"1a"_qs;
        QTest::newRow("inline option") << u"(?i)A"_qs << u"a"_qs;
        QTest::newRow("comment and space") << u"# x\ty\n"_qs << u"#"_qs;
        QTest::newRow("Cyrillic and emoji") << u"ё.\U0001F600"_qs << u"ёx\U0001F600"_qs;
    }

    void escapedLiteralsMatchThemselves()
    {
        QFETCH(QString, literal);
        QFETCH(QString, lookalike);
        // The anchors make the search cover the whole text. Validity is checked first because a
        // broken pattern finds nothing, which alone would satisfy the lookalike check.
        const Pattern pattern("^" + escape_literal(s(literal)) + "$");
        QVERIFY(pattern.valid());
        QVERIFY(pattern.search(s(literal)));
        QVERIFY(!pattern.search(s(lookalike)));
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no match keeps the text") << u"x"_qs << u"y"_qs << u"abc"_qs << u"abc"_qs;
        QTest::newRow("groups") << u"(\\w+)=(\\w+)"_qs << u"$2=$1"_qs << u"a=b, c=d"_qs << u"b=a, d=c"_qs;
        // The text gives two matches. The first sets only group 1 and the second only group 2, and
        // group 3 does not exist; all the missing ones become empty text, hence [a] and then [b].
        QTest::newRow("unset group is empty") << u"(a)|(b)"_qs << u"[$1$2$3]"_qs << u"ab"_qs << u"[a][b]"_qs;
        // A dollar is special only before a group number from 1 up: $0 is not the whole match and
        // $$ is not an escape.
        QTest::newRow("other dollars literal") << u"a"_qs << u"$$ $0 ${1} $"_qs << u"a"_qs << u"$$ $0 ${1} $"_qs;
        // The first match takes "x " with its space, so the middle x has neither a start nor a
        // space left before it and stays. The last match is " x", which gives y x y.
        QTest::newRow("consumed delimiter") << u"(^| )x( |$)"_qs << u"$1y$2"_qs << u"x x x"_qs << u"y x y"_qs;
        QTest::newRow("Cyrillic folds") << u"(?i)привет"_qs << u"hi"_qs << u"ПРИВЕТ Привет"_qs << u"hi hi"_qs;
        // In Perl-style patterns a plain $ also matches before a final line feed. Here it must
        // not, so neither a is replaced.
        QTest::newRow("dollar is the very end") << u"a$"_qs << u"b"_qs << u"a\na\n"_qs << u"a\na\n"_qs;
        QTest::newRow("caret is the very start") << u"^a"_qs << u"b"_qs << u"a\na"_qs << u"b\na"_qs;
        QTest::newRow("Unicode word boundary") << u"\\bёж\\b"_qs << u"X"_qs << u"ёж ёжик"_qs << u"X ёжик"_qs;
        QTest::newRow("leftmost-first alternation") << u"a|ab"_qs << u"X"_qs << u"ab"_qs << u"Xb"_qs;
        // Matches the empty text before a, before é and at the end, which makes three dashes.
        // After an empty match the search moves on by a whole character, otherwise the two bytes
        // of é would be split.
        QTest::newRow("empty matches move on") << u"x*"_qs << u"-"_qs << u"aé"_qs << u"-a-é-"_qs;
    }

    void replaceAll()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, templ);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(q(Pattern(s(pattern)).replace_all(s(text), s(templ))), expected);
    }

    // Used as a plain template, $1 would be read as a group. literal() makes the replacement come
    // out character by character.
    void literalReplacementIsLiteral()
    {
        QCOMPARE(q(Pattern("b").replace_all("abc", literal("$1\\0$$"))), u"a$1\\0$$c"_qs);
    }

    void failedPatternsLeaveTheText()
    {
        const Pattern broken("(unclosed");
        QVERIFY(!broken.valid());
        QCOMPARE(q(broken.replace_all("unclosed", "x")), u"unclosed"_qs);
        QVERIFY(!broken.search("unclosed"));

        // Exponential backtracking runs into the match limit.
        const Pattern runaway("(a+)+$");
        // The run of forty letters can be divided between the two nested repeats in exponentially
        // many ways, and the closing b makes each of them fail.
        const std::string text = std::string(40, 'a') + "b";
        // An empty optional tells a failed run apart from one that found nothing; replace_all
        // turns the failure into the unchanged text.
        QVERIFY(!runaway.try_replace_all(text, literal("x")).has_value());
        QCOMPARE(q(runaway.replace_all(text, "x")), q(text));
    }

    void caseMapping()
    {
        // The result can have more letters than the input: ß becomes SS.
        QCOMPARE(q(to_upper("straße ǆ ё")), u"STRASSE Ǆ Ё"_qs);
        // İ becomes i with a combining dot, and a sigma at the end of a word takes its final form,
        // so mapping letters one at a time without context would not pass.
        QCOMPARE(q(to_lower("ПРИВЕТ İ ΣΑΣ")), u"привет i̇ σας"_qs);
        QCOMPARE(q(to_upper("")), QString());
    }

    void trimming()
    {
        QCOMPARE(q(std::string(trim("\u00A0\u2003 a b\u3000\n"))), u"a b"_qs);
        // Unlike trim, line_trim keeps the no-break space, which also shields the ordinary space
        // behind it. The tab, carriage return and line feed at the end go.
        QCOMPARE(q(std::string(line_trim("\u00A0 a\t\r\n"))), u"\u00A0 a"_qs);
        QCOMPARE(q(std::string(trim(" \t "))), QString());
    }

    // A single Cyrillic letter is enough for ru, and empty text counts as en. U+04FF is the last
    // code point that counts, directly before the supplement.
    void language()
    {
        QVERIFY(language_of("hello ж") == "ru");
        QVERIFY(language_of("") == "en");
        QVERIFY(language_of("\u0500\u0530") == "en"); // Cyrillic Supplement does not count
        QVERIFY(language_of("\u04FF") == "ru");
    }

    void collapseSpacesKeepsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Spaces at both ends of a line go and the empty line between stays, but the final line
        // feed is dropped.
        QTest::newRow("lines") << u"a  b \n\n  c\n"_qs << u"a b\n\nc"_qs;
        QTest::newRow("tabs and CRLF") << u"a\t\t b\r\nc"_qs << u"a b\nc"_qs;
        QTest::newRow("line of spaces") << u"a\n   \nb"_qs << u"a\n\nb"_qs;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only a line feed") << u"\n"_qs << QString();
    }

    void collapseSpacesKeepsLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(q(collapse_spaces_preserve_newlines(s(text))), expected);
    }

    void capitalizeFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The search skips spaces and breaks, then changes one character only: ß grows to SS and
        // the a after it stays small.
        QTest::newRow("leading breaks kept") << u" \n\tßa"_qs << u" \n\tSSa"_qs;
        // A digit counts as the first character, so the letter after it is not capitalized.
        QTest::newRow("digit") << u"1abc"_qs << u"1abc"_qs;
        QTest::newRow("Cyrillic") << u"ёлка"_qs << u"Ёлка"_qs;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only breaks") << u" \n"_qs << u" \n"_qs;
    }

    void capitalizeFirst()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(q(capitalize_first(s(text))), expected);
    }

    // The trigger is compared without outer spaces and without case, so " sig\n" meets " Sig ".
    // The expansion keeps its own spaces and line feeds, and text without a match comes back
    // untrimmed.
    void wholeDictationSnippetIsTheExpansionAsStored()
    {
        const std::vector<Snippet> snippets = {{" Sig ", "  Best,\nAnna\n"}};
        QCOMPARE(q(apply_snippets(" sig\n", snippets)), u"  Best,\nAnna\n"_qs);
        QCOMPARE(q(apply_snippets(" no match ", snippets)), u" no match "_qs);
    }

    void utf8Validation()
    {
        QVERIFY(is_valid_utf8(""));
        QVERIFY(is_valid_utf8("a\u00E9\u4E2D\U0010FFFF"));
        // An overlong form: these two bytes would decode to U+007F, which fits in one. The next
        // case does the same with U+FFFF in four bytes instead of three.
        QVERIFY(!is_valid_utf8("\xC1\xBF"));
        QVERIFY(!is_valid_utf8("\xF0\x8F\xBF\xBF"));
        // The second byte, 0x28, is an ASCII bracket and not a continuation byte.
        QVERIFY(!is_valid_utf8("\xE2\x28\xA1"));
    }
};

// The class is declared in a source file, so its generated moc code has to be included below,
// after the class.
MURMELA_TEST_GUILESS_MAIN(TestPolishText)
#include "tst_polishtext.moc"
