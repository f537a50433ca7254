/*
 * Checks how long the HUD's passing messages stay, what the HUD goes back to afterwards, and when
 * the waiting caller is resumed. A notice puts the model in Active mode and the Preview phase; its
 * removal, timed by the fake clock, restores Listening, returns the HUD to its idle anchor and
 * runs the callback. Messages can overlap, so a removal must leave a newer message, or a dictation
 * begun since, as it is. The tests let pending events run after a call before they read the model.
 */
#include <QTest>

#include "dictation/hud/FakeHUD.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::HUDFixture;
using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;

namespace {

enum class Notice { PolishFixes, SpokenPunct, Orchestration, MindPreview };

// Shows one notice through the controller; `done` counts the caller's resumptions.
void showNotice(HUDFixture &f, Notice notice, double seconds, int &done)
{
    // Holds a reference to the caller's counter, which must therefore live until the notice has
    // ended.
    auto resume = [&done] { ++done; };
    switch (notice) {
    case Notice::PolishFixes:
        f.hud->showPolishFixes(3, seconds, resume);
        break;
    case Notice::SpokenPunct:
        f.hud->showSpokenPunctHint(QStringLiteral("Say comma"), seconds, resume);
        break;
    case Notice::Orchestration:
        f.hud->showOrchestrationHint(QStringLiteral("Ran 2 actions"), seconds, resume);
        break;
    case Notice::MindPreview:
        f.hud->showMindCapturePreview(
            QStringLiteral("buy milk"), QStringLiteral("shopping"), QString(), seconds, resume);
        break;
    }
}

bool isShown(HUDFixture &f, Notice notice)
{
    switch (notice) {
    case Notice::PolishFixes:
        return f.model().polishFixCount->has_value();
    case Notice::SpokenPunct:
        return f.model().spokenPunctHint->has_value();
    case Notice::Orchestration:
        return f.model().orchestrationHint->has_value();
    case Notice::MindPreview:
        // The preview is a plain string, so empty means not shown; the other three are optionals
        // that hold a value while shown.
        return !f.model().previewText->isEmpty();
    }
    return false;
}

} // namespace

// Lets Notice be the type of a test data column. The macro must stand at global scope, outside the
// unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Notice)

class TestHUDNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        // mindPreviewText() compares whole English sentences, so the language is fixed before each
        // test.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }
    void cleanup() { m_home.reset(); }

    void eachNoticeLastsItsDurationThenTheCallerResumes_data()
    {
        QTest::addColumn<Notice>("notice");
        QTest::addColumn<double>("seconds");
        QTest::newRow("polish fixes") << Notice::PolishFixes << 1.35;
        QTest::newRow("spoken punctuation") << Notice::SpokenPunct << 2.4;
        QTest::newRow("orchestration") << Notice::Orchestration << 2.2;
        QTest::newRow("mind preview") << Notice::MindPreview << 2.0;
    }

    void eachNoticeLastsItsDurationThenTheCallerResumes()
    {
        QFETCH(Notice, notice);
        QFETCH(double, seconds);
        HUDFixture f;
        f.hud->presentIdle();
        int done = 0;
        showNotice(f, notice, seconds, done);
        QCoreApplication::processEvents();
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Active);
        QCOMPARE(f.model().phase.get(), Phase::Preview);
        QVERIFY(isShown(f, notice));
        QVERIFY(f.panel->isOrderedIn());
        // For a notice of 1.35 s the checks fall at 1.30 s and 1.40 s. At the first it still shows
        // and the caller has not been resumed.
        f.clock->advance(seconds - 0.05);
        QVERIFY(isShown(f, notice));
        QCOMPARE(done, 0);
        f.clock->advance(0.1);
        QVERIFY(!isShown(f, notice));
        QCOMPARE(f.model().phase.get(), Phase::Listening);
        // With no dictation since, the panel is the idle anchor again (its menu and clicks too).
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Idle);
        QCOMPARE(done, 1);
    }

    void nothingToShowResumesAtOnce_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no fixes") << 0 << true;
        QTest::newRow("negative fixes") << 1 << true;
        QTest::newRow("empty spoken hint") << 2 << true;
        QTest::newRow("empty orchestration hint") << 3 << true;
        QTest::newRow("HUD switched off") << 4 << false;
    }

    void nothingToShowResumesAtOnce()
    {
        QFETCH(int, which);
        QFETCH(bool, enabled);
        HUDFixture f;
        // presentIdle() isn't called here, so the model is still Hidden and no panel has been
        // made; a refused notice must leave both that way.
        f.hud->setHudEnabled(enabled);
        int done = 0;
        auto resume = [&done] { ++done; };
        switch (which) {
        case 0:
            f.hud->showPolishFixes(0, 1.35, resume);
            break;
        case 1:
            f.hud->showPolishFixes(-2, 1.35, resume);
            break;
        case 2:
            f.hud->showSpokenPunctHint(QString(), 2.4, resume);
            break;
        case 3:
            f.hud->showOrchestrationHint(QString(), 2.2, resume);
            break;
        default:
            // The texts aren't empty, so in this row only the switched-off HUD holds the notice
            // back.
            f.hud->showMindCapturePreview(QStringLiteral("x"), QStringLiteral("y"), QString(), 2.0, resume);
            break;
        }
        // Read before the event loop runs: the caller must be resumed within the call itself, not
        // by a timer or a queued event.
        QCOMPARE(done, 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Hidden);
        QVERIFY(!f.model().polishFixCount->has_value());
        QVERIFY(!f.model().spokenPunctHint->has_value());
        QVERIFY(f.model().previewText->isEmpty());
        QCOMPARE(f.panelsMade, 0);
    }

    void aNewerToastKeepsItsWholeTime()
    {
        // Two toasts 1 s apart, 3 s each: the first one's removal leaves the second alone.
        HUDFixture f;
        f.hud->presentIdle();
        f.hud->showError(QStringLiteral("first"), 3.0);
        QCoreApplication::processEvents();
        f.clock->advance(1.0);
        f.hud->showError(QStringLiteral("second"), 3.0);
        QCoreApplication::processEvents();
        // Now at 3.5 s: the first toast's time ran out at 3.0 s, the second's lasts until 4.0 s.
        // The later step to 4.1 s is past that too.
        f.clock->advance(2.5);
        QVERIFY(f.model().showErrorToast);
        QCOMPARE(f.model().errorMessage.get(), QStringLiteral("second"));
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Active);
        f.clock->advance(0.6);
        QVERIFY(!f.model().showErrorToast);
        QVERIFY(f.model().errorMessage->isEmpty());
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Idle);
    }

    void aDictationRetriedWithinTheToastKeepsRecording_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("partialText");
        QTest::addColumn<bool>("transcribing");
        QTest::newRow("preparing") << false << false << false;
        QTest::newRow("recording") << true << false << false;
        QTest::newRow("recording with live text") << true << true << false;
        QTest::newRow("transcribing") << true << false << true;
    }

    void aDictationRetriedWithinTheToastKeepsRecording()
    {
        // The microphone failed, the toast shows for 3 s, and the user tries again at once.
        QFETCH(bool, live);
        QFETCH(bool, partialText);
        QFETCH(bool, transcribing);
        HUDFixture f;
        f.hud->presentIdle();
        f.hud->showError(QStringLiteral("Microphone didn't start"), 3.0);
        QCoreApplication::processEvents();
        f.clock->advance(1.0);
        // The dictation starts at 1.0 s, with the toast's removal still due at 3.0 s. With no
        // dictation that removal would return the HUD to its idle anchor; here it must not.
        f.show();
        QObject source;
        if (live)
            f.hud->attachLevelSource(&source, [] { return 0.4f; });
        if (partialText)
            f.hud->setPartialPreview(QStringLiteral("hello"));
        QCoreApplication::processEvents();
        if (transcribing)
            f.hud->showTranscribingAnchor();
        QCoreApplication::processEvents();
        // The rows end up in different states, so the state before the removal is noted and
        // compared with the one after it.
        const DisplayMode mode = f.model().displayMode;
        const Phase phase = f.model().phase;
        const bool preparing = f.model().isPreparingCapture;
        const bool capturing = f.model().isLiveCapture;
        const bool pill = f.panel->isEqualizerVisible();
        // The equalizer is up while preparing and recording, and hidden over the transcribing
        // anchor.
        QCOMPARE(pill, !transcribing);
        // Reaches 3.5 s, past the removal. Only the toast may have gone.
        f.clock->advance(2.5);
        QVERIFY(!f.model().showErrorToast);
        QCOMPARE(f.model().displayMode.get(), mode);
        QCOMPARE(f.model().phase.get(), phase);
        // QCOMPARE wants both sides of the same type, so the model's property is converted to bool
        // first.
        QCOMPARE(bool(f.model().isPreparingCapture), preparing);
        QCOMPARE(bool(f.model().isLiveCapture), capturing);
        QCOMPARE(f.panel->isEqualizerVisible(), pill);
    }

    void aNewerNoticeReplacesAndOutlivesAnOlderOne()
    {
        // A spoken-punctuation hint 0.5 s into a 1.35 s polish count: it replaces the count at
        // once, and the count's removal neither ends the hint nor resets its phase.
        HUDFixture f;
        f.hud->presentIdle();
        int polishDone = 0;
        int hintDone = 0;
        f.hud->showPolishFixes(3, 1.35, [&polishDone] { ++polishDone; });
        QCoreApplication::processEvents();
        f.clock->advance(0.5);
        // Starts at 0.5 s and so lasts until 2.9 s, while the count's own time ends at 1.35 s.
        f.hud->showSpokenPunctHint(QStringLiteral("Say comma"), 2.4, [&hintDone] { ++hintDone; });
        QCoreApplication::processEvents();
        QVERIFY(!f.model().polishFixCount->has_value());
        QCOMPARE(f.model().spokenPunctHint->value_or(QString()), QStringLiteral("Say comma"));
        // At 1.5 s the count's caller has been resumed once, although its text was replaced at 0.5
        // s, and the phase still belongs to the hint. The step to 3.0 s then ends the hint.
        f.clock->advance(1.0);
        QCOMPARE(polishDone, 1);
        QCOMPARE(f.model().phase.get(), Phase::Preview);
        QVERIFY(f.model().spokenPunctHint->has_value());
        f.clock->advance(1.5);
        QCOMPARE(hintDone, 1);
        QVERIFY(!f.model().spokenPunctHint->has_value());
        QCOMPARE(f.model().phase.get(), Phase::Listening);
    }

    void aToastOverANoticeLeavesTheReturnToTheNewest()
    {
        // An error toast replaces a polish count; the older count's removal must not return
        // the HUD to the anchor under the toast.
        HUDFixture f;
        f.hud->presentIdle();
        // The callback may be empty: no caller waits for this count.
        f.hud->showPolishFixes(2, 1.0, {});
        QCoreApplication::processEvents();
        f.hud->showError(QStringLiteral("Microphone didn't start"), 3.0);
        QCoreApplication::processEvents();
        // At 1.5 s the count's one second is over and the toast has until 3.0 s. At 3.5 s the
        // toast's own removal has brought the HUD back to Idle.
        f.clock->advance(1.5);
        QVERIFY(f.model().showErrorToast);
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Active);
        f.clock->advance(2.0);
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Idle);
    }

    void mindPreviewText_data()
    {
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("expected");
        // The notebook's name is used when there is one, otherwise the text says Mind. The word in
        // brackets is the same in each row.
        QTest::newRow("notebook and snippet") << QStringLiteral("buy milk") << QStringLiteral("Home")
                                              << QStringLiteral("Captured to Home (shopping)\nbuy milk");
        QTest::newRow("no notebook") << QStringLiteral("buy milk") << QString()
                                     << QStringLiteral("Captured to Mind (shopping)\nbuy milk");
        // Without a snippet the line break goes too, so the text is a single line.
        QTest::newRow("no snippet") << QString() << QString() << QStringLiteral("Captured to Mind (shopping)");
    }

    void mindPreviewText()
    {
        QFETCH(QString, snippet);
        QFETCH(QString, notebook);
        QFETCH(QString, expected);
        HUDFixture f;
        f.hud->showMindCapturePreview(snippet, QStringLiteral("shopping"), notebook, 2.0, {});
        // Only events run here and the clock stands still, so the 2 s preview can't expire before
        // it is read.
        QCoreApplication::processEvents();
        QCOMPARE(f.model().previewText.get(), expected);
        QCOMPARE(f.model().phase.get(), Phase::Preview);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestHUDNotices)
#include "tst_hudnotices.moc"
