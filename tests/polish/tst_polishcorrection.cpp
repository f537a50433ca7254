/*
 * Runs spoken corrections through the whole polish pipeline and compares the final sentence. The
 * rows show how far back a marker such as "actually" or ", no" reaches: to an earlier word that
 * the new text starts with, else to a comma, else over one word. Later rows show when the same
 * words are left alone and where a correction has to stop. polished() passes no before-text, so
 * the results start like new sentences.
 */
#include <QtTest>

#include "PolishCall.h"
#include "support/TestMain.h"

// Spoken self-corrections, through the C interface (so the filler step runs first and the later
// steps' capital and final mark are part of every expectation).
class TestPolishCorrection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corrections_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");

        // "at" follows the marker and also stands before it. The text is cut from that earlier
        // "at", leaving "meet me", and "at 6 pm" is joined on.
        QTest::newRow("repeated anchor") << u"meet me at 5 pm, no at 6 pm"_qs << u"Meet me at 6 pm."_qs;
        QTest::newRow("to anchor") << u"send it to John actually to Mary"_qs << u"Send it to Mary."_qs;
        QTest::newRow("scratch that") << u"the meeting is on Monday scratch that on Tuesday"_qs
                                      << u"The meeting is on Tuesday."_qs;
        QTest::newRow("Russian anchor") << u"встретимся в пять, нет в шесть"_qs << u"Встретимся в шесть."_qs;
        QTest::newRow("на самом деле") << u"положи на стол на самом деле на полку"_qs << u"Положи на полку."_qs;
        // "bananas" has no counterpart before the marker, so the text goes back to the last comma:
        // "oranges" is dropped together with that comma.
        QTest::newRow("comma case") << u"buy apples, oranges actually bananas"_qs << u"Buy apples bananas."_qs;
        // No repeated word and no comma other than the marker's own, so just the last word,
        // "five", is replaced.
        QTest::newRow("word case") << u"we need five, no six"_qs << u"We need six."_qs;
        QTest::newRow("i mean after a comma") << u"we need three, i mean four"_qs << u"We need four."_qs;
        QTest::newRow("single word") << u"tomorrow actually today"_qs << u"Today."_qs;
        // There is nothing to take back, so only the marker and its comma go.
        QTest::newRow("starts with a marker") << u", actually fine"_qs << u"Fine."_qs;
        // Nothing follows that could replace anything, so the word stays as ordinary text.
        QTest::newRow("marker at the end") << u"it is fine actually"_qs << u"It is fine actually."_qs;
        // A comma right after "no" makes it an answer and not a marker, whereas "no, wait" in the
        // next row counts as one marker.
        QTest::newRow("no, followed by a comma") << u"call Anna, no, call Bob"_qs << u"Call Anna, no, call Bob."_qs;
        QTest::newRow("no, wait") << u"we meet at noon no, wait at one"_qs << u"We meet at one."_qs;
        // The last marker is resolved first: "at 6" gives way to "at 7", then "at 5" does.
        QTest::newRow("several, right to left") << u"meet at 5 actually at 6 actually at 7"_qs << u"Meet at 7."_qs;
        // The row has nine markers. Working from the right, eight corrections remove "i" back to
        // "b", and the first "actually" is left standing as a word.
        QTest::newRow("at most eight") << u"a actually b actually c actually d actually e actually f actually g "
                                          u"actually h actually i actually j"_qs
                                       << u"A actually j."_qs;

        // Everyday words are no markers without a comma before them.
        QTest::newRow("no idea") << u"I have no idea"_qs << u"I have no idea."_qs;
        QTest::newRow("no in a sentence") << u"there is no time to lose"_qs << u"There is no time to lose."_qs;
        QTest::newRow("нет времени") << u"у меня нет времени"_qs << u"У меня нет времени."_qs;
        QTest::newRow("так лучше") << u"так лучше для всех"_qs << u"Так лучше для всех."_qs;
        // The words of the first row without the comma: "no" is then plain text and both times
        // stay.
        QTest::newRow("no without a comma") << u"meet me at 5 pm no at 6 pm"_qs << u"Meet me at 5 pm no at 6 pm."_qs;
        QTest::newRow("лучше after a comma") << u"встретимся в пять, лучше в шесть"_qs << u"Встретимся в шесть."_qs;

        // A correction takes back words of its own sentence only, never the sentences before it.
        QTest::newRow("no after a comma, sentences before")
            << u"Expect a letter from a friend who will ask a favor of you. You will sleep on it. This will be "
               u"a memorable month, no matter how hard you try to forget it."_qs
            << u"Expect a letter from a friend who will ask a favor of you. You will sleep on it. This will be "
               u"a memorable matter how hard you try to forget it."_qs;
        // The repeated "violence" does not serve as an anchor. The text goes back to the comma
        // before "gentlemen", so the word stands twice, and "at the station" two sentences earlier
        // is out of reach.
        QTest::newRow("anchor only in a sentence before")
            << u"The contest is held every year at the station. Some think it is a joke. No violence, gentlemen, "
               u"no violence, I beg of you."_qs
            << u"The contest is held every year at the station. Some think it is a joke. No violence violence, I "
               u"beg of you."_qs;
        // The marker has no words of its own sentence before it, so it is dropped and "It is
        // late." stays whole.
        QTest::newRow("marker opening a sentence")
            << u"It is late. Actually we should go"_qs << u"It is late. We should go."_qs;
        // If the stops in "p.m." ended the sentence, "at 5" would be out of reach and would
        // remain.
        QTest::newRow("a stop inside an abbreviation ends nothing")
            << u"meet at 5 p.m. actually at 6"_qs << u"Meet at 6."_qs;

        // A correction never splits a word.
        QTest::newRow("inside after in") << u"Put it in the box, actually inside the drawer"_qs
                                         << u"Put it inside the drawer."_qs;
        // The new word only has to begin with the earlier one: "today" begins with "to", so the
        // text goes back to "to Monday", and "today" is then kept whole.
        QTest::newRow("today after to") << u"move it to Monday actually today"_qs << u"Move it today."_qs;
        QTest::newRow("anchor word alone") << u"leave it on the desk actually on"_qs << u"Leave it on."_qs;

        // "i mean" is a filler too: after a comma it corrects the word before it, before a new
        // clause or without a comma it is dropped.
        QTest::newRow("corrects after a comma")
            << u"the price is ten, i mean twelve euros"_qs << u"The price is twelve euros."_qs;
        QTest::newRow("filler at the start") << u"I mean, it works"_qs << u"It works."_qs;
        QTest::newRow("filler before a clause") << u"it is good, I mean it works"_qs << u"It is good, it works."_qs;
        QTest::newRow("filler without a comma") << u"so i mean we could go"_qs << u"So we could go."_qs;
    }

    void corrections()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishCorrection)
#include "tst_polishcorrection.moc"
