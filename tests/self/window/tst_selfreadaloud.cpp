/*
 * Checks reading a reply aloud against a synthesizer that records utterances instead of making
 * sound. Each test hands text to SelfChatTTSPlayer::speakReply, then looks at what reached the
 * fake, how often it was told to stop and what speaking() reports. Player and test share the fake
 * through a shared_ptr, so its counters can still be read after the player is gone.
 */
#include <QtTest>

#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/FeedbackOutput.h"
#include "self/window/SelfChatTTSPlayer.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Records what it is asked to say; finishes when the test says so.
class FakeSynthesizer final : public SpeechSynthesizer
{
public:
    // Emits finishedSpeaking before returning, so the player learns of the end while it is still
    // inside its own stop call.
    void stopSpeaking() override
    {
        ++stops;
        Q_EMIT finishedSpeaking();
    }
    void speak(const Utterance &utterance) override { said.append(utterance); }

    QList<Utterance> said;
    int stops = 0;
};

} // namespace

class TestSelfReadAloud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every data row, so the Russian or German set by one row does not leak into the
    // next through the shared store.
    void cleanup() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void speaks_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<qsizetype>("graphemes");
        // Each "e" with its combining accent is one character the user sees.
        const QString accented = u"e\u0301"_s.repeated(5000);
        // The text is 10,000 UTF-16 units long, and 4,000 visible characters take 8,000 of them; a
        // cut counted in QString units would leave 2,000 characters.
        QTest::newRow("5,000 characters, cut to 4,000")
            << accented << int(AppLanguage::En) << u"en-US"_s << qsizetype(4000);
        QTest::newRow("Russian") << u"  Привет \n"_s << int(AppLanguage::Ru) << u"ru-RU"_s << qsizetype(6);
        QTest::newRow("German") << u"Hallo"_s << int(AppLanguage::De) << u"de-DE"_s << qsizetype(5);
    }
    void speaks()
    {
        QFETCH(QString, reply);
        QFETCH(int, language);
        QFETCH(QString, code);
        QFETCH(qsizetype, graphemes);
        AppLanguageStore::shared().setLanguage(AppLanguage(language), false);
        auto synthesizer = std::make_shared<FakeSynthesizer>();
        SelfChatTTSPlayer player(synthesizer);
        player.speakReply(reply);
        QVERIFY(player.speaking());
        QCOMPARE(synthesizer->said.size(), 1);
        const SpeechSynthesizer::Utterance &utterance = synthesizer->said.first();
        QCOMPARE(graphemeCount(utterance.text), graphemes);
        // Takes the length from the utterance itself: the grapheme count above fixes where the cut
        // falls, and this proves the text is an unbroken start of the trimmed reply.
        QCOMPARE(utterance.text, reply.trimmed().left(utterance.text.size()));
        QCOMPARE(utterance.languageCode, code);
        QCOMPARE(utterance.rate, SelfChatTTSPlayer::kRate);
    }

    void aPressWhileSpeakingStops()
    {
        auto synthesizer = std::make_shared<FakeSynthesizer>();
        SelfChatTTSPlayer player(synthesizer);
        QSignalSpy speaking(&player, &SelfChatTTSPlayer::speakingChanged);
        player.speakReply(u"Hello"_s);
        // Blank text changes nothing, even while speaking.
        player.speakReply(u"  \n"_s);
        QVERIFY(player.speaking());
        player.speakReply(u"Another text"_s);
        QVERIFY(!player.speaking());
        QCOMPARE(synthesizer->stops, 1);
        QCOMPARE(synthesizer->said.size(), 1);

        // The end of an utterance silences the button without a press.
        player.speakReply(u"Hello"_s);
        Q_EMIT synthesizer->finishedSpeaking();
        QVERIFY(!player.speaking());
        // Start, stop by press, start, natural end: four changes. The blank text adds none, and
        // the press counts once although stopSpeaking() also emits finishedSpeaking.
        QCOMPARE(speaking.count(), 4);
        // An utterance that ends by itself needs no stop call.
        QCOMPARE(synthesizer->stops, 1);
    }

    void aReplyBeingReadStopsWithItsWindow()
    {
        auto synthesizer = std::make_shared<FakeSynthesizer>();
        {
            SelfChatTTSPlayer player(synthesizer);
            player.speakReply(u"Hello"_s);
        }
        QCOMPARE(synthesizer->stops, 1);
        {
            // A player that never spoke must leave the shared synthesizer alone when destroyed, so
            // the count stays at 1.
            SelfChatTTSPlayer silent(synthesizer);
        }
        QCOMPARE(synthesizer->stops, 1);
    }

    void withoutAnEngineNothingIsOffered()
    {
        SelfChatTTSPlayer player(nullptr);
        QVERIFY(!player.available());
        player.speakReply(u"Hello"_s);
        QVERIFY(!player.speaking());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfReadAloud)
#include "tst_selfreadaloud.moc"
