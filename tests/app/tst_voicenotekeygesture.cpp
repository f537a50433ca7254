/*
 * Replays scripted presses and releases against VoiceNoteKeyGesture on a made-up clock and
 * compares the order of its start and finish calls. The test owns the recording flag: the
 * callbacks set it and the gesture reads it back through the recording action. That lets a step
 * end the note without the gesture being told.
 */
#include <QtTest>

#include "app/capture/VoiceNoteKeyGesture.h"
#include "support/TestMain.h"

using murmela::VoiceNoteKeyGesture;

// The voice-note key: a tap starts a hands-free note that the next tap ends; a hold records
// while held. Each step is a press or a release after the given milliseconds.
class TestVoiceNoteKeyGesture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tapsAndHolds_data()
    {
        QTest::addColumn<QString>(
            "steps"); // "p" press, "r" release, "e" the note ends elsewhere; each after its number of ms
        QTest::addColumn<QString>("calls");
        QTest::addColumn<bool>("recordingAtEnd");
        QTest::newRow("a tap records on") << "p0 r80"
                                          << "start" << true;
        // The numbers are times on one clock, not gaps: p2000 r2080 is a press held for 80 ms.
        QTest::newRow("a second tap ends it") << "p0 r80 p2000 r2080"
                                              << "start finish" << false;
        QTest::newRow("a hold records while held") << "p0 r1500"
                                                   << "start finish" << false;
        // Exactly 350 ms already counts as a hold, so the release finishes the note.
        QTest::newRow("just long enough to be a hold") << "p0 r350"
                                                       << "start finish" << false;
        QTest::newRow("a hold after a hold starts again") << "p0 r900 p2000 r2900"
                                                          << "start finish start finish" << false;
        // The second press lasts 2000 ms, yet there is one finish: the press ended the note and
        // its release adds nothing.
        QTest::newRow("the second press of a tap ends it however long held") << "p0 r80 p2000 r4000"
                                                                             << "start finish" << false;
        // At 100 ms the flag drops with no finish call, so the press at 2000 finds nothing
        // recording and starts again.
        QTest::newRow("ended elsewhere: the next tap starts anew") << "p0 r80 e100 p2000 r2080"
                                                                   << "start start" << true;
    }

    void tapsAndHolds()
    {
        QFETCH(QString, steps);
        QFETCH(bool, recordingAtEnd);
        qint64 now = 0;
        bool recording = false;
        QStringList calls;
        VoiceNoteKeyGesture::Actions actions;
        actions.start = [&](int slot) {
            QCOMPARE(slot, 2);
            calls << QStringLiteral("start");
            recording = true;
        };
        actions.finish = [&] {
            calls << QStringLiteral("finish");
            recording = false;
        };
        actions.recording = [&] { return recording; };
        VoiceNoteKeyGesture gesture(actions, [&now] { return now; });
        for (const QString &step : steps.split(u' ')) {
            // The clock moves before the call, because the gesture may read it while handling the
            // step.
            now = step.mid(1).toLongLong();
            if (step.startsWith(u'p'))
                gesture.press(2);
            else if (step.startsWith(u'r'))
                gesture.release();
            else
                recording = false;
        }
        // QTEST fetches the expected calls from the row itself, which leaves the name free for the
        // local list.
        QTEST(calls.join(u' '), "calls");
        QCOMPARE(recording, recordingAtEnd);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceNoteKeyGesture)
#include "tst_voicenotekeygesture.moc"
