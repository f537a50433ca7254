/*
 * Checks three steps that change words: snippet triggers are expanded, dictionary terms get their
 * exact spelling and filler words are removed. Each has its own table and passes only the lists it
 * needs, so the steps are seen mostly one at a time. Many rows come in contrasting pairs, a match
 * beside a near miss, because the word boundaries are the delicate part.
 */
#include <QtTest>

#include "PolishCall.h"
#include "support/TestMain.h"

// Snippets, dictionary spellings and fillers, seen through the C interface (so the later steps'
// capital and final mark are part of every expectation).
class TestPolishRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snippets_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("snippets");
        QTest::addColumn<QString>("expected");
        // The shorter trigger stands first, so following the caller's order would pick the wrong
        // one in "signature and sig".
        const QStringList signature = {u"sig"_qs, u"S"_qs, u"signature"_qs, u"Anna Smith"_qs};

        // Surrounding whitespace and case are ignored when the trigger is matched; the line break
        // inside the expansion is kept.
        QTest::newRow("whole dictation is the trigger")
            << u"  SIG \n"_qs << QStringList {u"sig"_qs, u"Best regards,\nAnna"_qs} << u"Best regards,\nAnna."_qs;
        QTest::newRow("longest trigger first") << u"add my signature"_qs << signature << u"Add my Anna Smith."_qs;
        // One dictation uses one snippet. The longer trigger wins, and "sig" then stays as it was
        // said.
        QTest::newRow("no second snippet") << u"signature and sig"_qs << signature << u"Anna Smith and sig."_qs;
        // Both triggers have three bytes, so the list order decides: brb is listed first and wins,
        // although omw comes first in the text.
        QTest::newRow("equal lengths keep caller order")
            << u"omw brb"_qs << QStringList {u"brb"_qs, u"be right back"_qs, u"omw"_qs, u"on my way"_qs}
            << u"Omw be right back."_qs;
        // Length is counted in UTF-8 bytes: абв has three letters but six bytes, so it beats the
        // four bytes of abcd.
        QTest::newRow("byte length decides")
            << u"abcd абв"_qs << QStringList {u"abcd"_qs, u"L"_qs, u"абв"_qs, u"R"_qs} << u"Abcd R."_qs;
        QTest::newRow("every occurrence, any case")
            << u"asap or ASAP"_qs << QStringList {u"asap"_qs, u"as soon as possible"_qs}
            << u"As soon as possible or as soon as possible."_qs;
        QTest::newRow("not inside a longer word")
            << u"my address is here"_qs << QStringList {u"addr"_qs, u"12 Main St"_qs} << u"My address is here."_qs;
        QTest::newRow("not at the end of a longer word")
            << u"call readdr now"_qs << QStringList {u"addr"_qs, u"12 Main St"_qs} << u"Call readdr now."_qs;
        QTest::newRow("as a word") << u"send addr now"_qs << QStringList {u"addr"_qs, u"12 Main St"_qs}
                                   << u"Send 12 Main St now."_qs;
        // Cyrillic letters must count as word characters; with ASCII letters alone there would
        // seem to be a word end between "адр" and "ес".
        QTest::newRow("not inside a Russian word")
            << u"адрес тут"_qs << QStringList {u"адр"_qs, u"ул. Ленина"_qs} << u"Адрес тут."_qs;
        QTest::newRow("Russian word") << u"мой адр тут"_qs << QStringList {u"адр"_qs, u"ул. Ленина 1"_qs}
                                      << u"Мой ул. Ленина 1 тут."_qs;
        // With the dot read as a wildcard, "abc" would match as well.
        QTest::newRow("punctuation in the trigger is literal")
            << u"abc a.c"_qs << QStringList {u"a.c"_qs, u"X"_qs} << u"Abc X."_qs;
        // After the last dot comes a space, and neither is a word character, so an ordinary word
        // boundary would not be found there.
        QTest::newRow("trigger ending in a mark")
            << u"fruit e.g. apples"_qs << QStringList {u"e.g."_qs, u"for example"_qs}
            << u"Fruit for example apples."_qs;
        // Read as a replacement pattern, $1, $$ and \1 would be changed or dropped.
        QTest::newRow("expansion inserted literally")
            << u"the price"_qs << QStringList {u"price"_qs, u"costs $1 or $$ \\1"_qs} << u"The costs $1 or $$ \\1."_qs;
        QTest::newRow("blank trigger ignored")
            << u"hello there"_qs << QStringList {u"  "_qs, u"X"_qs} << u"Hello there."_qs;
    }

    void snippets()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, snippets);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw, {}, snippets), expected);
    }

    void dictionary_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("dictionary");
        QTest::addColumn<QString>("expected");

        QTest::newRow("case variants, whole words")
            << u"latex and LATEX but latexes"_qs << QStringList {u"LaTeX"_qs} << u"LaTeX and LaTeX but latexes."_qs;
        // A term with a space in it is not held to whole words: "new york" is replaced inside "new
        // yorkers" and the ending stays. The single word in the row before leaves "latexes" alone.
        QTest::newRow("phrase matches inside words")
            << u"i love new yorkers"_qs << QStringList {u"New York"_qs} << u"I love New Yorkers."_qs;
        // Both the plus and the space after it are no word characters, so there is no boundary
        // between them and the term does not match.
        QTest::newRow("boundary after a mark needs a word")
            << u"got a+ grade"_qs << QStringList {u"A+"_qs} << u"Got a+ grade."_qs;
        QTest::newRow("boundary after a mark before a word") << u"a+b"_qs << QStringList {u"A+"_qs} << u"A+b"_qs;
        // Each term works on the result of the one before. In the reverse order the last term
        // would put "github" back, and the first capital would make it "Github".
        QTest::newRow("terms apply in order")
            << u"github"_qs << QStringList {u"github"_qs, u"GitHub"_qs} << u"GitHub."_qs;
        QTest::newRow("punctuation in the term is literal")
            << u"use NODE.JS not nodexjs"_qs << QStringList {u"node.js"_qs} << u"Use node.js not nodexjs."_qs;
        // The term gives "iOS", but the capital for the first letter comes later and turns it into
        // "IOS".
        QTest::newRow("empty term skipped") << u"ios app"_qs << QStringList {QString(), u"iOS"_qs} << u"IOS app."_qs;
        QTest::newRow("Russian") << u"я из москвы и москва"_qs << QStringList {u"Москва"_qs}
                                 << u"Я из москвы и Москва."_qs;
        QTest::newRow("replacement literal")
            << u"pay with dollar"_qs << QStringList {u"$1"_qs, u"Dollar"_qs} << u"Pay with Dollar."_qs;
    }

    void dictionary()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, dictionary);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw, dictionary), expected);
    }

    void fillers_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("um") << u"um I think so"_qs << u"I think so."_qs;
        // Removing "uh" leaves one of its two commas, so the parts around it stay separated;
        // "like" between commas loses both.
        QTest::newRow("fillers with their commas") << u"you know, it works, uh, fine"_qs << u"It works, fine."_qs;
        QTest::newRow("phrase fillers") << u"it is sort of kind of done i mean"_qs << u"It is done."_qs;
        QTest::newRow("filler inside a word stays") << u"the umbrella is here"_qs << u"The umbrella is here."_qs;
        QTest::newRow("like as a verb") << u"I like it"_qs << u"I like it."_qs;
        QTest::newRow("like before to") << u"I would like to go"_qs << u"I would like to go."_qs;
        QTest::newRow("like at the start") << u"like, I was there"_qs << u"I was there."_qs;
        QTest::newRow("like between commas") << u"it was, like, huge"_qs << u"It was huge."_qs;
        // Nothing is left, so no final mark is added and the result is empty.
        QTest::newRow("only fillers") << u"um"_qs << QString();
        // ну is removed together with the space after it, so типа has no delimiter left in front
        // and stays.
        QTest::newRow("ну consumes the delimiter of типа") << u"ну типа привет"_qs << u"Типа привет."_qs;
        QTest::newRow("э-э as a whole") << u"э-э я дома"_qs << u"Я дома."_qs;
        QTest::newRow("Russian filler inside a word stays") << u"ну и мммм"_qs << u"И мммм."_qs;
        QTest::newRow("Russian filler and its comma at the start") << u"короче, он ушёл"_qs << u"Он ушёл."_qs;
        QTest::newRow("Russian filler between commas") << u"он, ну, ушёл домой"_qs << u"Он, ушёл домой."_qs;
        // The comma before the filler goes too, so the final mark follows the word directly.
        QTest::newRow("Russian filler before the end") << u"было круто, в общем"_qs << u"Было круто."_qs;
        QTest::newRow("как бы") << u"это как бы важно"_qs << u"Это важно."_qs;
        QTest::newRow("Russian case folding") << u"НУ да"_qs << u"Да."_qs;
    }

    void fillers()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishRules)
#include "tst_polishrules.moc"
