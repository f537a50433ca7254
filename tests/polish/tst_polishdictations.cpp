/*
 * Puts whole dictations through the C interface, where several steps act on the same sentence and
 * one could spoil the work of another. The dictation rows supply a before-text, a dictionary and
 * snippets as needed and expect one exact final text. A second table repeats single rules with
 * unusual letter case, including characters that only match after case folding.
 */
#include <QtTest>

#include "PolishCall.h"
#include "support/TestMain.h"

// Lets the optional be stored in a test table and fetched again. It has to stand before the first
// use of the type in addColumn.
Q_DECLARE_METATYPE(std::optional<QString>)

// Whole dictations as a speaker says them, through every step of the pipeline: spoken marks next
// to the same words in their ordinary sense, corrections next to everyday words, numbers and
// addresses next to marks.
class TestPolishDictations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dictations_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<QStringList>("dictionary");
        QTest::addColumn<QStringList>("snippets");
        QTest::addColumn<QString>("expected");
        // Rows need a value of exactly the column's type, so a bare std::nullopt would not fit. It
        // makes PolishCall pass NULL.
        const std::optional<QString> none;

        // The first "period" belongs to "period of time" and stays, the last one becomes the final
        // mark. "actually" replaces the one word "short" with "very short", and "um" is dropped.
        QTest::newRow("period as a word and as a mark")
            << u"um so the period of time we have is short actually very short period"_qs << none << QStringList()
            << QStringList() << u"So the period of time we have is very short."_qs;
        // The dots in 3.5 and in the address neither end a sentence nor gain a space. The spoken
        // "period" does end one, so "then" gets a capital, and the address is followed by a final
        // mark.
        QTest::newRow("marks, numbers and an address")
            << u"send the draft to anna comma she knows the version 3.5 changes period then email me at "
               u"bob@example.com"_qs
            << none << QStringList {u"Anna"_qs} << QStringList()
            << u"Send the draft to Anna, she knows the version 3.5 changes. Then email me at bob@example.com."_qs;
        // The correction goes back to "on", so Monday disappears although the dictionary knows it.
        // After the spoken line break "agenda" keeps its small letter.
        QTest::newRow("agenda with a correction")
            << u"okay uh the meeting is on monday scratch that on tuesday at 10:30 new line agenda colon budget "
               u"comma hiring"_qs
            << none << QStringList {u"Monday"_qs, u"Tuesday"_qs} << QStringList()
            << u"Okay the meeting is on Tuesday at 10:30\nagenda: budget, hiring."_qs;
        // "second" is a list number between "first" and "third" but an ordinary word in "a second
        // look". The words after the numbers stay small.
        QTest::newRow("spoken list beside a second look")
            << u"first we plan the sprint second we build the feature third we ship it and take a second look"_qs
            << none << QStringList() << QStringList()
            << u"1. we plan the sprint 2. we build the feature 3. we ship it and take a second look."_qs;
        // "no" has no comma before it and corrects nothing, while "i mean" has one and replaces
        // "three". The comma before "but" is added by the pipeline.
        QTest::newRow("no idea stays, i mean corrects")
            << u"I have no idea why it failed but we need three, i mean four new servers"_qs << none << QStringList()
            << QStringList() << u"I have no idea why it failed, but we need four new servers."_qs;
        // The spoken comma becomes a mark, and "i mean" before a new clause is then dropped
        // without taking "failed" back.
        QTest::newRow("i mean as a filler")
            << u"the build failed comma i mean the tests pass"_qs << none << QStringList() << QStringList()
            << u"The build failed, the tests pass."_qs;
        // The before-text ends in a comma, so "the" stays small, and without a dictionary so does
        // "friday".
        QTest::newRow("correction after a comma, continuing a sentence")
            << u"the release is on thursday, no on friday"_qs << std::optional<QString>(u"Dear team,"_qs)
            << QStringList() << QStringList() << u"the release is on friday."_qs;
        // The expansion is put in untouched: its comma and dots get no spaces and no capital
        // follows them. The spoken "period" after it still ends the sentence.
        QTest::newRow("snippet with a link")
            << u"book a slot at my calendar link period thanks alot"_qs << none << QStringList()
            << QStringList {u"my calendar link"_qs, u"https://cal.example.com/anna,team?w=2.5"_qs}
            << u"Book a slot at https://cal.example.com/anna,team?w=2.5. Thanks a lot."_qs;
        // The stop after "example.com" is followed by a space and ends the sentence, while the
        // dots inside the addresses do not.
        QTest::newRow("links without a scheme")
            << u"the docs are at docs.qt.io/qt-6/qstring.html comma see example.com. Then book at my calendar"_qs
            << none << QStringList() << QStringList {u"my calendar"_qs, u"cal.example.com/anna.b"_qs}
            << u"The docs are at docs.qt.io/qt-6/qstring.html, see example.com. Then book at cal.example.com/anna.b."_qs;

        // The spoken "точка" at the end becomes the final mark itself, so no second one is added,
        // and "по этому" is not joined into one word.
        QTest::newRow("Russian: correct text stays")
            << u"ну по этому поводу я думаю что это же очевидно точка"_qs << none << QStringList() << QStringList()
            << u"По этому поводу, я думаю, что это же очевидно."_qs;
        // "во" begins with the earlier "в", so the text goes back to "в понедельник" and the new
        // form is kept whole.
        QTest::newRow("Russian: correction keeps the word whole")
            << u"давай встретимся в понедельник, нет во вторник"_qs << none << QStringList() << QStringList()
            << u"Давай встретимся во вторник."_qs;
        QTest::newRow("Russian: нет and лучше as words")
            << u"у меня нет времени так что лучше позвони завтра"_qs << none << QStringList() << QStringList()
            << u"У меня нет времени так что лучше позвони завтра."_qs;
        // "точка" before "зрения" is an ordinary word, the second one is a mark. The two ordinals
        // become 1. and 2. with a spoken comma between them.
        QTest::newRow("Russian: точка зрения and a spoken точка")
            << u"это точка зрения команды точка во-первых мы опоздали запятая во-вторых нам дорого"_qs << none
            << QStringList() << QStringList() << u"Это точка зрения команды. 1. мы опоздали, 2. нам дорого."_qs;
    }

    // Rules skip a text that cannot hold their words; every case variant must still count.
    void caseVariants_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("dictionary");
        QTest::addColumn<QString>("expected");

        QTest::newRow("capital Cyrillic mark") << u"ПРИВЕТ ЗАПЯТАЯ МИР"_qs << QStringList() << u"ПРИВЕТ, МИР."_qs;
        // The dictionary spelling replaces the capitals, then the start of the sentence makes its
        // first letter large again.
        QTest::newRow("Ё and ё") << u"ЁЛКА стоит"_qs << QStringList {u"ёлка"_qs} << u"Ёлка стоит."_qs;
        // The Kelvin sign takes three bytes in UTF-8 and k takes one, so a quick check for the
        // plain letter would pass over this word.
        QTest::newRow("Kelvin sign folds to k")
            << u"the \u212Ait works"_qs << QStringList {u"kit"_qs} << u"The kit works."_qs;
        QTest::newRow("long s folds to s") << u"one \u017Femicolon two"_qs << QStringList() << u"One; two."_qs;
        // Marker and anchor are found in capitals too, and the words that remain keep theirs.
        QTest::newRow("capital Latin correction")
            << u"SEND IT TO JOHN ACTUALLY TO MARY"_qs << QStringList() << u"SEND IT TO MARY."_qs;
    }

    void caseVariants()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, dictionary);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw, dictionary), expected);
    }

    void dictations()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<QString>, before);
        QFETCH(QStringList, dictionary);
        QFETCH(QStringList, snippets);
        QFETCH(QString, expected);
        // Calls PolishCall directly because polished() has no way to pass a before-text.
        QCOMPARE(PolishCall(raw, before, dictionary, snippets).run().value_or(u"<NULL>"_qs), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishDictations)
#include "tst_polishdictations.moc"
