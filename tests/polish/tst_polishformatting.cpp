/*
 * Runs dictated sentences through the whole polishing call and compares the complete returned
 * text, so a change in another step, such as capitals, can also fail rows here. The tests come as
 * pairs of slots: Qt Test calls the _data slot to fill a table, then calls the slot of the same
 * name once per row, where QFETCH reads a column by its exact name and type. The spoken-word rows
 * need only raw text; the spacing rows can also pass snippets, so that expanded text is checked as
 * well.
 */
#include <QtTest>

#include "PolishCall.h"
#include "support/TestMain.h"

// Spoken marks, the spacing around marks and spoken list numbers, through the C interface (so the
// later steps' capital and final mark are part of every expectation).
class TestPolishFormatting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spokenCommands_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("comma between words") << u"hello comma world"_qs << u"Hello, world."_qs;
        QTest::newRow("Russian marks") << u"привет запятая как дела вопросительный знак"_qs << u"Привет, как дела?"_qs;
        // A spoken break swallows the spaces on both sides and leaves the next word in lower case:
        // "buy bread" here, but "We build" after a spoken period.
        QTest::newRow("new line") << u"buy milk new line buy bread"_qs << u"Buy milk\nbuy bread."_qs;
        QTest::newRow("new paragraph") << u"dear anna comma new paragraph thanks for the notes"_qs
                                       << u"Dear anna,\n\nthanks for the notes."_qs;
        QTest::newRow("semicolon is one mark") << u"one semicolon two"_qs << u"One; two."_qs;
        // точка alone is a full stop, so the longer phrase has to win; otherwise a full stop would
        // appear here, followed by the stray words "с запятой".
        QTest::newRow("точка с запятой is one mark") << u"раз точка с запятой два"_qs << u"Раз; два."_qs;
        // A match uses up the space after it. The first "comma" takes the space the second would
        // need in front of it, so the second stays a word; the third has its own space again and
        // becomes a mark.
        QTest::newRow("delimiter taken by the first phrase") << u"x comma comma comma y"_qs << u"X, comma, y."_qs;
        QTest::newRow("question mark ends the text") << u"is it raining question mark"_qs << u"Is it raining?"_qs;
        QTest::newRow("em dash") << u"wait for it em dash now"_qs << u"Wait for it — now."_qs;
        QTest::newRow("not inside a word") << u"commas and periods"_qs << u"Commas and periods."_qs;

        // A mark word in its ordinary sense stays a word.
        QTest::newRow("period of time") << u"the period of time"_qs << u"The period of time."_qs;
        QTest::newRow("a dash of salt") << u"add a dash of salt"_qs << u"Add a dash of salt."_qs;
        QTest::newRow("the comma is") << u"the comma is wrong"_qs << u"The comma is wrong."_qs;
        QTest::newRow("an em dash") << u"use an em dash here"_qs << u"Use an em dash here."_qs;
        // The phrase ends the text, just as a dictated mark often does, so position alone cannot
        // decide; compare "we plan period", which does become a full stop.
        QTest::newRow("came to a full stop") << u"the car came to a full stop"_qs << u"The car came to a full stop."_qs;
        // The apostrophe continues the word, so this must not be read as "period" followed by a
        // word boundary.
        QTest::newRow("possessive") << u"the period's end"_qs << u"The period's end."_qs;
        QTest::newRow("точка зрения") << u"это моя точка зрения"_qs << u"Это моя точка зрения."_qs;
        QTest::newRow("эта точка") << u"эта точка на карте"_qs << u"Эта точка на карте."_qs;
        // ...while dictated marks keep working.
        QTest::newRow("period at the end") << u"we plan period"_qs << u"We plan."_qs;
        QTest::newRow("period between sentences") << u"we plan period we build"_qs << u"We plan. We build."_qs;
        QTest::newRow("question mark between sentences")
            << u"you are there question mark i am here"_qs << u"You are there? I am here."_qs;
        // A preposition in front does not turn the phrase into ordinary words, unlike an article.
        QTest::newRow("after a stranded preposition")
            << u"what are you waiting for question mark"_qs << u"What are you waiting for?"_qs;
        // это does not make точка a noun here, while эта does in the map row: only эта agrees with
        // the feminine точка.
        QTest::newRow("after a pronoun") << u"я сделаю это точка"_qs << u"Я сделаю это."_qs;
        QTest::newRow("точка между предложениями")
            << u"мы планируем точка мы строим"_qs << u"Мы планируем. Мы строим."_qs;

        // Spoken list numbers.
        QTest::newRow("list begun and continued")
            << u"first we plan second we build"_qs << u"1. we plan 2. we build."_qs;
        // An ordinal can open an item after a clause mark too, here a colon and a comma. The comma
        // itself is kept in front of the number.
        QTest::newRow("after clause marks")
            << u"two steps: first plan, second build"_qs << u"Two steps: 1. plan, 2. build."_qs;
        QTest::newRow("firstly is a word") << u"firstly we plan"_qs << u"Firstly we plan."_qs;
        // The number replaces the ordinal, and the next word keeps its lower case although it is
        // now the first word of the text.
        QTest::newRow("Russian word") << u"Первое купить хлеб"_qs << u"1. купить хлеб."_qs;
        QTest::newRow("Russian list") << u"первое купить хлеб второе купить молоко"_qs
                                      << u"1. купить хлеб 2. купить молоко."_qs;
        QTest::newRow("Russian adverb keeps its comma") << u"во-первых, это дорого"_qs << u"1., это дорого."_qs;
        QTest::newRow("Russian adverbs") << u"во-первых дорого во-вторых долго"_qs << u"1. дорого 2. долго."_qs;

        // Ordinals in their ordinary sense stay words.
        QTest::newRow("a second") << u"give me a second"_qs << u"Give me a second."_qs;
        QTest::newRow("first of all") << u"first of all thanks"_qs << u"First of all thanks."_qs;
        QTest::newRow("the first time") << u"the first time I came"_qs << u"The first time I came."_qs;
        // The list is already open after "first", so "second" could become 2.; its ordinary use
        // between "a" and "time" still keeps it a word.
        QTest::newRow("a second time in a list")
            << u"first we plan and try a second time"_qs << u"1. we plan and try a second time."_qs;
        // No list has been opened, unlike in "first we plan second we build", so the ordinal is
        // not taken as the next number.
        QTest::newRow("inside a sentence") << u"we came second"_qs << u"We came second."_qs;
        // A list number needs an item after it, so a lone ordinal does not become "1.".
        QTest::newRow("nothing follows") << u"first"_qs << u"First."_qs;
        QTest::newRow("первый раз") << u"первый раз вижу"_qs << u"Первый раз вижу."_qs;
        // The month makes this a date, though первое opens a list in "первое купить хлеб".
        QTest::newRow("первое мая") << u"первое мая"_qs << u"Первое мая."_qs;
        QTest::newRow("на второй этаж") << u"поднимись на второй этаж"_qs << u"Поднимись на второй этаж."_qs;
    }

    void spokenCommands()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw), expected);
    }

    void spacing_data()
    {
        QTest::addColumn<QString>("raw");
        // Flat list that alternates trigger and expansion; an empty list means no snippets.
        QTest::addColumn<QStringList>("snippets");
        QTest::addColumn<QString>("expected");

        QTest::newRow("space before a mark goes") << u"hello , world"_qs << QStringList() << u"Hello, world."_qs;
        QTest::newRow("space after a mark") << u"yes,no"_qs << QStringList() << u"Yes, no."_qs;
        QTest::newRow("decimal") << u"version 3.5 is out"_qs << QStringList() << u"Version 3.5 is out."_qs;
        // Between digits a colon or comma belongs to the number and gets no space, unlike the
        // comma in "yes,no".
        QTest::newRow("time and thousands")
            << u"at 10:30 we pay 1,000 euros"_qs << QStringList() << u"At 10:30 we pay 1,000 euros."_qs;
        // Marks inside the address stay untouched, while the dictated period behind it still
        // becomes a mark, and no second full stop follows.
        QTest::newRow("URL") << u"see https://example.com/a,b?x=1;y=2 period"_qs << QStringList()
                             << u"See https://example.com/a,b?x=1;y=2."_qs;
        QTest::newRow("www address") << u"go to www.example.org"_qs << QStringList() << u"Go to www.example.org."_qs;
        QTest::newRow("e-mail") << u"write to anna.smith@example.com period"_qs << QStringList()
                                << u"Write to anna.smith@example.com."_qs;
        QTest::newRow("file names") << u"open notes.txt and archive.tar.gz"_qs << QStringList()
                                    << u"Open notes.txt and archive.tar.gz."_qs;
        QTest::newRow("path") << u"look in ~/work/a.b,c"_qs << QStringList() << u"Look in ~/work/a.b,c."_qs;
        QTest::newRow("host with a path") << u"read docs.qt.io/qt-6/qstring.html period"_qs << QStringList()
                                          << u"Read docs.qt.io/qt-6/qstring.html."_qs;
        QTest::newRow("host with a port and a path")
            << u"call example.com:8080/api/v1.2 now"_qs << QStringList() << u"Call example.com:8080/api/v1.2 now."_qs;
        // Only the words around the dot tell these hosts from sentences run together, such as
        // "done.next".
        QTest::newRow("bare hosts") << u"visit example.com or socket.io today"_qs << QStringList()
                                    << u"Visit example.com or socket.io today."_qs;
        QTest::newRow("sentence ends right after a host")
            << u"visit example.com period then call me"_qs << QStringList() << u"Visit example.com. Then call me."_qs;
        // Without a scheme the comma ends the host and gets its space; in the https row the same
        // mark is part of the address.
        QTest::newRow("host followed by a comma")
            << u"see example.com,then docs.qt.io/qt-6, then rest"_qs << QStringList()
            << u"See example.com, then docs.qt.io/qt-6, then rest."_qs;
        // The raw text holds no host at all, so the spacing rules must recognise it in the
        // expansion.
        QTest::newRow("host in a snippet expansion")
            << u"book at my page"_qs << QStringList {u"my page"_qs, u"cal.example.com/anna.b"_qs}
            << u"Book at cal.example.com/anna.b."_qs;
        // The last dot of "a.m." also serves as the final mark, so the text does not end in two
        // dots.
        QTest::newRow("abbreviations") << u"use it i.e. now, e.g. today at 5 a.m."_qs << QStringList()
                                       << u"Use it i.e. now, e.g. today at 5 a.m."_qs;
        QTest::newRow("sentences run together") << u"it ends.Next one"_qs << QStringList() << u"It ends. Next one."_qs;
        // These have the same shape as socket.io, yet must be split. Only a space is added: "next"
        // and "so" stay in lower case, whereas a word after a dictated period gets a capital.
        QTest::newRow("run together before an ordinary word")
            << u"we are done.next we ship, ok.so we rest"_qs << QStringList()
            << u"We are done. next we ship, ok. so we rest."_qs;
        // A run of marks is kept whole, with no space put inside "?!" or "...".
        QTest::newRow("marks stay together")
            << u"really?! yes... fine"_qs << QStringList() << u"Really?! yes... fine."_qs;
        QTest::newRow("inside a snippet expansion")
            << u"my links"_qs
            << QStringList {u"my links"_qs, u"Docs: https://ex.com/v1.2/a,b mail me@ex.com at 9:45"_qs}
            << u"Docs: https://ex.com/v1.2/a,b mail me@ex.com at 9:45."_qs;
        QTest::newRow("em dash spacing") << u"word—word"_qs << QStringList() << u"Word — word."_qs;
    }

    void spacing()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, snippets);
        QFETCH(QString, expected);
        // The empty braces stand for the dictionary, which comes before the snippets in the
        // argument list.
        QCOMPARE(polished(raw, {}, snippets), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishFormatting)
#include "tst_polishformatting.moc"
