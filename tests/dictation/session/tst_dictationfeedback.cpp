/*
 * Tests audio feedback, the spoken punctuation tip and the last transcript store against fakes
 * that record what they are asked to do. AudioFeedback is shared by the whole process, so init()
 * gives it a fresh synthesizer and sound player before each row and cleanup() takes them out
 * again. The tests set switches and counters through UserDefaults, make the call and then read the
 * fakes or the returned value. The tests of language codes, punctuation markers and the transcript
 * store use no fakes.
 */
#include <QTest>
#include <QThread>

#include "base/UserDefaults.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/LastTranscriptStore.h"
#include "dictation/session/SpokenPunctHint.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "SessionFakes.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

class TestDictationFeedback : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;
    // Both fakes are shared with AudioFeedback through setOutputs(), so a test reads its results
    // from the very objects that were called.
    std::shared_ptr<test::FakeSpeechSynthesizer> m_speech;
    std::shared_ptr<test::FakeSoundPlayer> m_sounds;

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        m_speech = std::make_shared<test::FakeSpeechSynthesizer>();
        m_sounds = std::make_shared<test::FakeSoundPlayer>();
        AudioFeedback::shared().setOutputs(m_speech, m_sounds);
    }
    void cleanup()
    {
        AudioFeedback::shared().setOutputs(nullptr, nullptr);
        m_home.reset();
    }

    // Only a stored boolean false turns sounds off.
    void soundSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("plays");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
        // QVariant::toBool() gives false for the text "false" and for the number 0, so this row
        // and the next fail if the switch is read by plain conversion instead of by its stored
        // type.
        QTest::newRow("text false") << QVariant(u"false"_qs) << true;
        QTest::newRow("number 0") << QVariant(0) << true;
    }
    void soundSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, plays);
        // An invalid variant stands for a key never written, so the "absent" row stores nothing
        // and tests the default.
        if (stored.isValid())
            UserDefaults::shared().setValue(u"soundFeedback"_qs, stored);
        AudioFeedback::shared().playSound(u"Tink"_qs);
        QCOMPARE(m_sounds->played, plays ? QStringList {u"Tink"_qs} : QStringList {});
        UserDefaults::shared().remove(u"soundFeedback"_qs);
    }

    void speechIsOffUntilSwitchedOnAndCutsOffTheLastUtterance()
    {
        AudioFeedback::shared().speak(u"not yet"_qs);
        QVERIFY(m_speech->spoken.isEmpty());
        UserDefaults::shared().setValue(u"voiceFeedback"_qs, true);
        // Empty text is dropped before the synthesizer is stopped, even with the switch on, so it
        // cannot cut off speech in progress.
        AudioFeedback::shared().speak(QString());
        QCOMPARE(m_speech->stops, 0);
        AudioFeedback::shared().speak(u"first"_qs);
        AudioFeedback::shared().speak(u"second"_qs);
        // Every text that is spoken stops the synthesizer first, even when nothing was said
        // before: "first" and "second" make two stops, while the two calls above made none.
        QCOMPARE(m_speech->stops, 2);
        QCOMPARE(m_speech->spoken.size(), 2);
        const SpeechSynthesizer::Utterance &last = m_speech->spoken.last();
        QCOMPARE(last.text, u"second"_qs);
        QCOMPARE(last.rate, 0.5);
        QCOMPARE(last.pitchMultiplier, 1.0);
        QCOMPARE(last.volume, 0.9);
        QCOMPARE(last.languageCode, AudioFeedback::speechLanguageCode(AppLanguageStore::shared().current()));
        UserDefaults::shared().remove(u"voiceFeedback"_qs);
    }

    void callsFromAWorkerPlayOnTheMainThread()
    {
        std::unique_ptr<QThread> worker(QThread::create([] { AudioFeedback::shared().playSound(u"Pop"_qs); }));
        worker->start();
        QVERIFY(worker->wait(10000));
        // The worker has finished, yet nothing has played: its call is queued for the main thread,
        // which has not run its event loop since. QTRY_COMPARE runs that loop, and only then does
        // the sound reach the player. A direct call from the worker would already fail here.
        QVERIFY(m_sounds->played.isEmpty());
        QTRY_COMPARE(m_sounds->played, QStringList {u"Pop"_qs});
    }

    void speechLanguages_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("code");
        // Paired by position with AppLanguageRawValues.all(), so a language added or moved there
        // needs its code at the same place here. An eleventh language would run past the end of
        // this list.
        const QStringList codes {u"en-US"_qs, u"ru-RU"_qs, u"zh-CN"_qs, u"es-ES"_qs, u"de-DE"_qs, u"fr-FR"_qs,
            u"ja-JP"_qs, u"pt-BR"_qs, u"ko-KR"_qs, u"it-IT"_qs};
        int i = 0;
        for (const AppLanguage language : AppLanguageRawValues.all())
            QTest::newRow(qPrintable(toRaw(language))) << language << codes.at(i++);
    }
    void speechLanguages()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, code);
        QCOMPARE(AudioFeedback::speechLanguageCode(language), code);
    }

    void spokenPunctuationTip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shownBefore"); // -1: never stored
        QTest::addColumn<bool>("offered");
        const QString eight = u"we should meet again next week at noon"_qs;
        // section() keeps fields 0 to 6, which is all seven words: one short of the eight that the
        // next row shows to be enough.
        QTest::newRow("seven words") << u"we should meet again next week then"_qs.section(u' ', 0, 6) << -1 << false;
        QTest::newRow("eight words, never shown") << eight << -1 << true;
        QTest::newRow("eight words, shown twice") << eight << 2 << true;
        // Two earlier showings still allow the tip and three do not, so a user gets it at most
        // three times.
        QTest::newRow("eight words, shown three times") << eight << 3 << false;
        QTest::newRow("only white space") << u" \n\t "_qs << -1 << false;
        // Nine words and never shown, so only the marker can be what holds the tip back; its
        // capitals make no difference.
        QTest::newRow("marker in capitals") << u"we should meet again next week COMMA at noon"_qs << -1 << false;
        // Markers are looked for anywhere in the text, not as whole words, so a longer word that
        // contains one also holds the tip back.
        QTest::newRow("marker inside a word") << u"we should dashboard again next week at noon"_qs << -1 << false;
        QTest::newRow("russian marker") << u"мы встретимся снова на следующей неделе в полдень точка"_qs << -1 << false;
        QTest::newRow("words split by line breaks")
            << u"we\nshould\nmeet\nagain\nnext\nweek\nat\nnoon"_qs << -1 << true;
    }
    void spokenPunctuationTip()
    {
        QFETCH(QString, text);
        QFETCH(int, shownBefore);
        QFETCH(bool, offered);
        // -1 leaves the counter unwritten, which must count as never shown.
        if (shownBefore >= 0)
            UserDefaults::shared().setValue(QString::fromLatin1(SpokenPunctHint::kShownCountKey), shownBefore);
        QCOMPARE(SpokenPunctHint::shouldOffer(text), offered);
        UserDefaults::shared().remove(QString::fromLatin1(SpokenPunctHint::kShownCountKey));
    }

    void markersAlternateRussianAndEnglish()
    {
        const QStringList &markers = SpokenPunctHint::commandMarkers();
        QCOMPARE(markers.size(), 20);
        QCOMPARE(markers.first(), u"запятая"_qs);
        QCOMPARE(markers.last(), u"exclamation"_qs);
        // A marker in capitals could not be found in text that was lowered for the search, so the
        // list itself has to stay in lower case.
        for (const QString &marker : markers)
            QCOMPARE(marker, marker.toLower());
    }

    void lastTranscriptKeepsTheLastNonEmptyText()
    {
        LastTranscriptStore::update(u"  Hello there.\n"_qs);
        QCOMPARE(LastTranscriptStore::text(), u"Hello there."_qs);
        // White space trims down to nothing, and an empty result leaves the earlier transcript in
        // place.
        LastTranscriptStore::update(u" \n "_qs);
        QCOMPARE(LastTranscriptStore::text(), u"Hello there."_qs);
        LastTranscriptStore::update(u"Next"_qs);
        QCOMPARE(LastTranscriptStore::text(), u"Next"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationFeedback)
#include "tst_dictationfeedback.moc"
