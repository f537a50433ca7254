/*
 * Checks where commas are added, which final mark a text gets and when its first letter becomes a
 * capital. One table varies the dictation itself; the other keeps the dictation "hello" and varies
 * the text that stands before it, since that decides between capital and lower case. Both compare
 * the whole result, so a row about commas also depends on the final mark.
 */
#include <QtTest>

#include "PolishCall.h"
#include "support/TestMain.h"

// Comma rules, the final mark and the first capital, through the C interface.
class TestPolishPunctuation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void punctuation_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("greeting before I") << u"hello I am here"_qs << u"Hello, I am here."_qs;
        QTest::newRow("greeting before any i-word") << u"hi it is me"_qs << u"Hi, it is me."_qs;
        QTest::newRow("no comma before that") << u"I think that it works"_qs << u"I think that it works."_qs;
        QTest::newRow("no comma before that after say")
            << u"I wanted to say that it works"_qs << u"I wanted to say that it works."_qs;
        QTest::newRow("conjunction and pronoun") << u"I went home and I slept"_qs << u"I went home, and I slept."_qs;
        QTest::newRow("question word") << u"is it raining"_qs << u"Is it raining?"_qs;
        QTest::newRow("tag question") << u"that is right"_qs << u"That is right?"_qs;
        QTest::newRow("question test sees the whole text")
            << u"what a day I went home"_qs << u"What a day I went home?"_qs;
        QTest::newRow("trailing comma gives way") << u"Dear team,"_qs << u"Dear team."_qs;
        // All trailing commas and spaces go before the final mark is chosen, so the question still
        // gets its question mark.
        QTest::newRow("trailing commas and spaces give way") << u"how are you , ,"_qs << u"How are you?"_qs;
        // Once the comma is gone the text already ends in a full stop, so none is added.
        QTest::newRow("comma before an existing mark") << u"done.,"_qs << u"Done."_qs;
        QTest::newRow("ellipsis ends") << u"wait…"_qs << u"Wait…"_qs;
        QTest::newRow("exclamation ends") << u"great!"_qs << u"Great!"_qs;
        QTest::newRow("colon does not end") << u"note:"_qs << u"Note:."_qs;
        // A single letter is capitalised but gets no full stop; digits or marks alone get none
        // either.
        QTest::newRow("single letter") << u"x"_qs << u"X"_qs;
        QTest::newRow("digits only") << u"42"_qs << u"42"_qs;
        QTest::newRow("marks only") << u"?!"_qs << u"?!"_qs;
        // The capital of ß is two letters, so the first letter has to be mapped as a string; a
        // mapping from one character to one character could not give "SS".
        QTest::newRow("full upper-case mapping") << u"ßig"_qs << u"SSig."_qs;

        QTest::newRow("что after a verb") << u"я думаю что это правда"_qs << u"Я думаю, что это правда."_qs;
        QTest::newRow("conjunction") << u"он ушел потому что устал"_qs << u"Он ушел, потому что устал."_qs;
        // Ё lies outside the range А to Я in Unicode, so a letter range has to name it separately.
        QTest::newRow("letter ranges fold case") << u"ОН УШЁЛ потому что устал"_qs << u"ОН УШЁЛ, потому что устал."_qs;
        QTest::newRow("Russian greeting") << u"привет я дома"_qs << u"Привет, я дома."_qs;
        QTest::newRow("introductory word at the start") << u"конечно я приду"_qs << u"Конечно, я приду."_qs;
        QTest::newRow("introductory word inside") << u"это кстати важно"_qs << u"Это кстати, важно."_qs;
        // значит gets its comma only as the first word, unlike кстати, which gets one inside the
        // sentence too.
        QTest::newRow("start-only introductory word inside") << u"это значит важно"_qs << u"Это значит важно."_qs;
        QTest::newRow("Russian question word") << u"как дела"_qs << u"Как дела?"_qs;
        QTest::newRow("particle ли") << u"знаешь ли ты"_qs << u"Знаешь ли ты?"_qs;
        QTest::newRow("я with intent") << u"он сказал я хотел уйти"_qs << u"Он сказал, я хотел уйти."_qs;
        // The comma is already there, so the rule must not add a second one.
        QTest::newRow("я with intent after a comma") << u"мы решили, я хотел уйти"_qs << u"Мы решили, я хотел уйти."_qs;
        QTest::newRow("Russian trailing comma") << u"уважаемые коллеги,"_qs << u"Уважаемые коллеги."_qs;
        QTest::newRow("Russian folds case") << u"ПРИВЕТ я дома"_qs << u"ПРИВЕТ, я дома."_qs;
        QTest::newRow("one Cyrillic letter makes it Russian") << u"hello I am here ж"_qs << u"Hello I am here ж."_qs;
        QTest::newRow("Russian text keeps English phrases bare")
            << u"он said hello I am"_qs << u"Он said hello I am."_qs;
    }

    void punctuation()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw), expected);
    }

    void continuation_data()
    {
        QTest::addColumn<QString>("before");
        // A QString column cannot hold std::nullopt, so this flag tells a missing text from an
        // empty one.
        QTest::addColumn<bool>("beforeIsNull");
        QTest::addColumn<QString>("expected");

        QTest::newRow("NULL") << QString() << true << u"Hello."_qs;
        QTest::newRow("empty") << u""_qs << false << u"Hello."_qs;
        QTest::newRow("spaces") << u"   \n"_qs << false << u"Hello."_qs;
        // Text that stops in mid-sentence makes the dictation a continuation: no capital, though
        // the final full stop is still added.
        QTest::newRow("comma") << u"Hi,"_qs << false << u"hello."_qs;
        QTest::newRow("letter") << u"I said"_qs << false << u"hello."_qs;
        QTest::newRow("ellipsis") << u"and then…"_qs << false << u"hello."_qs;
        QTest::newRow("bracket") << u"(see)"_qs << false << u"hello."_qs;
        // Spaces at the end are skipped to find the last mark.
        QTest::newRow("full stop and spaces") << u"Done.  "_qs << false << u"Hello."_qs;
        // A colon allows a capital after it here, although "note:" as a dictation still gets a
        // full stop.
        QTest::newRow("colon") << u"Note:"_qs << false << u"Hello."_qs;
        QTest::newRow("exclamation") << u"Wow!"_qs << false << u"Hello."_qs;
        QTest::newRow("question") << u"Really?"_qs << false << u"Hello."_qs;
    }

    void continuation()
    {
        QFETCH(QString, before);
        QFETCH(bool, beforeIsNull);
        QFETCH(QString, expected);
        // The second branch needs the explicit optional, as std::nullopt and a plain QString have
        // no common type.
        const PolishCall call(u"hello"_qs, beforeIsNull ? std::nullopt : std::optional<QString>(before));
        // The fallback text makes a null result fail with a readable value.
        QCOMPARE(call.run().value_or(u"<NULL>"_qs), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishPunctuation)
#include "tst_polishpunctuation.moc"
