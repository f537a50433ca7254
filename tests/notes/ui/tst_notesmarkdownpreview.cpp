/*
 * Checks the Markdown preview in its three stages: text to classified lines, a line's text to bold
 * and plain spans, and lines to a text document. The first two are pure functions compared through
 * data tables; the last is checked by reading back the blocks and character formats of the
 * document. The rows mostly sit on the borders of the small syntax supported.
 */
#include <QtTest>

#include <QTextBlock>
#include <QTextDocument>

#include "notes/ui/editor/NotesMarkdownPreview.h"
#include "support/TestMain.h"

using namespace murmela;
using Kind = PreviewLine::Kind;
using Span = NotesMarkdownPreview::Span;

// Needed for these types to travel through the QVariant-based columns of the data tables.
Q_DECLARE_METATYPE(murmela::PreviewLine::Kind)
Q_DECLARE_METATYPE(QList<murmela::NotesMarkdownPreview::Span>)

class TestNotesMarkdownPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesOneLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << u""_qs << Kind::spacer << u""_qs;
        // A no-break space and an em space count as blank too, so the line becomes a spacer with
        // empty text.
        QTest::newRow("blanks and a no-break space") << u" \t\u00A0\u2003"_qs << Kind::spacer << u""_qs;
        QTest::newRow("indented heading 2") << u" \t## Plan \t"_qs << Kind::heading2 << u"Plan"_qs;
        QTest::newRow("heading 3") << u"### Deep"_qs << Kind::heading3 << u"Deep"_qs;
        QTest::newRow("hash without space") << u"#tag"_qs << Kind::paragraph << u"#tag"_qs;
        QTest::newRow("four hashes") << u"#### Four"_qs << Kind::paragraph << u"#### Four"_qs;
        // Just one space belongs to the heading mark; the second stays in the text, giving "
        // Wide".
        QTest::newRow("second space kept") << u"#  Wide"_qs << Kind::heading1 << u" Wide"_qs;
        QTest::newRow("done lower") << u"- [x] Milk"_qs << Kind::taskDone << u"Milk"_qs;
        QTest::newRow("done upper") << u"- [X] Milk"_qs << Kind::taskDone << u"Milk"_qs;
        QTest::newRow("open") << u"- [ ] Milk"_qs << Kind::taskOpen << u"Milk"_qs;
        // The task mark includes the space after the bracket. Without it the line falls through to
        // the bullet rule, which removes "- " and leaves "[ ]".
        QTest::newRow("task without final space") << u"- [ ]"_qs << Kind::bullet << u"[ ]"_qs;
        QTest::newRow("star bullet") << u"* Item"_qs << Kind::bullet << u"Item"_qs;
        QTest::newRow("plus") << u"+ Item"_qs << Kind::paragraph << u"+ Item"_qs;
        QTest::newRow("numbered") << u"1. Item"_qs << Kind::paragraph << u"1. Item"_qs;
        // Indentation is ignored when looking for a mark, but a paragraph keeps its text exactly
        // as typed.
        QTest::newRow("indented paragraph") << u"  text"_qs << Kind::paragraph << u"  text"_qs;
        QTest::newRow("heading keeps bold markers") << u"### a **b**"_qs << Kind::heading3 << u"a **b**"_qs;
    }

    void classifiesOneLine()
    {
        QFETCH(QString, line);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        const QList<PreviewLine> lines = NotesMarkdownPreview::lines(line);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().kind, kind);
        QCOMPARE(lines.first().text, text);
    }

    // The first member is the line's index from zero. A final line feed opens one more, empty
    // line, so "one\n\ntwo\n" gives four entries, and an empty text still gives one spacer.
    void splitsAtEveryLineFeed()
    {
        QCOMPARE(NotesMarkdownPreview::lines(u"one\n\ntwo\n"_qs),
            (QList<PreviewLine> {{0, Kind::paragraph, u"one"_qs}, {1, Kind::spacer, {}},
                {2, Kind::paragraph, u"two"_qs}, {3, Kind::spacer, {}}}));
        QCOMPARE(NotesMarkdownPreview::lines(QString()), (QList<PreviewLine> {{0, Kind::spacer, {}}}));
    }

    void makesBoldSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Span>>("spans");
        QTest::newRow("one word") << u"a **b** c"_qs
                                  << QList<Span> {{u"a "_qs, false}, {u"b"_qs, true}, {u" c"_qs, false}};
        QTest::newRow("unclosed") << u"a ** b"_qs << QList<Span> {{u"a ** b"_qs, false}};
        QTest::newRow("two spans") << u"**x** and **y**"_qs
                                   << QList<Span> {{u"x"_qs, true}, {u" and "_qs, false}, {u"y"_qs, true}};
        // The first two stars open the span and the next pair closes it, so the third star falls
        // inside as "*w" and the last one is left over as plain text.
        QTest::newRow("three stars") << u"***w***"_qs << QList<Span> {{u"*w"_qs, true}, {u"*"_qs, false}};
        QTest::newRow("single stars and underscores") << u"*a* _b_"_qs << QList<Span> {{u"*a* _b_"_qs, false}};
    }

    void makesBoldSpans()
    {
        QFETCH(QString, text);
        QFETCH(QList<Span>, spans);
        QCOMPARE(NotesMarkdownPreview::inlineBold(text), spans);
    }

    // Markup in the user's text is shown as typed, never interpreted.
    void rendersTextNotMarkup()
    {
        QTextDocument document;
        NotesMarkdownPreview::render(NotesMarkdownPreview::lines(u"<b>x</b> **y**\n# T"_qs), document);
        QCOMPARE(document.blockCount(), 2);
        const QTextBlock first = document.firstBlock();
        QCOMPARE(first.text(), u"<b>x</b> y"_qs);
        const auto fragments = first.textFormats();
        // Two runs are expected: "<b>x</b> " in normal weight and "y" in bold. The typed tags stay
        // as characters and add no run of their own.
        QCOMPARE(fragments.size(), 2);
        QCOMPARE(fragments.at(1).format.fontWeight(), int(QFont::Bold));
        QVERIFY(fragments.at(0).format.fontWeight() != int(QFont::Bold));
        QCOMPARE(first.next().text(), u"T"_qs);
    }
};

MURMELA_TEST_MAIN(TestNotesMarkdownPreview)
#include "tst_notesmarkdownpreview.moc"
