/*
 * Checks RecordingHUDModel by itself, with no HUD, panel or clock around it: its start values, its
 * changed signal, how notices and errors replace each other, the limits on preferences and the
 * quick menu's bookkeeping. Fields are properties that are assigned directly and read with .get()
 * or an arrow, and each write emits changed. Each test builds its own model, so the tests share
 * nothing and can run in any order. No events are processed, so every call has to show its full
 * effect when it returns.
 */
#include <QSignalSpy>
#include <QTest>

#include "dictation/hud/RecordingHUDModel.h"
#include "support/TestMain.h"

using namespace murmela;

class TestRecordingHUDModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A model that no configuration has reached yet uses values of its own. Hovering, for one, is
    // off here and turns on in preferencesAreClamped once a HudConfig is applied.
    void startsWithItsOwnCopies()
    {
        RecordingHUDModel model;
        QCOMPARE(model.displayMode.get(), RecordingHUDModel::DisplayMode::Hidden);
        QCOMPARE(model.phase.get(), RecordingHUDModel::Phase::Listening);
        QCOMPARE(model.engineLabel.get(), QStringLiteral("Cloud"));
        // Not the record's defaults (350 ms, hover on) until a configuration is applied.
        QCOMPARE(model.menuTriggerDelayMs.get(), 800);
        QCOMPARE(model.showMenuOnHover.get(), false);
        // The list is compared in order, so Russian before English is part of what is fixed here.
        QCOMPARE(model.dictationLanguagePrefs->languages, (QStringList {QStringLiteral("ru"), QStringLiteral("en")}));
    }

    // Two writes must give two signals even though the first may change nothing. A listener
    // therefore cannot take the signal as proof that a value is different.
    void everyWriteNotifies()
    {
        RecordingHUDModel model;
        QSignalSpy changed(&model, &RecordingHUDModel::changed);
        model.audioLevel = 0.0; // the same value still notifies
        model.phase = RecordingHUDModel::Phase::Preview;
        QCOMPARE(changed.count(), 2);
    }

    void errorMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("requestID");
        QTest::addColumn<QString>("shown");
        const QString failed = QStringLiteral("Upload failed");
        QTest::newRow("id appended") << failed << std::optional<QString>(QStringLiteral("r-42"))
                                     << QStringLiteral("Upload failed [r-42]");
        // The id is looked for anywhere in the text. "(r-42)" already contains it, so no second
        // "[r-42]" is added, although the brackets differ.
        QTest::newRow("id already in the text")
            << QStringLiteral("Upload failed (r-42)") << std::optional<QString>(QStringLiteral("r-42"))
            << QStringLiteral("Upload failed (r-42)");
        QTest::newRow("empty id") << failed << std::optional<QString>(QString()) << failed;
        QTest::newRow("no id") << failed << std::optional<QString>() << failed;
    }

    void errorMessage()
    {
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, requestID);
        QFETCH(QString, shown);
        RecordingHUDModel model;
        // Puts notice content in place first, so that there is something for the error to clear.
        // These setters also move the phase to Preview, which makes the return to Listening below
        // a real change.
        model.setPolishFixes(3);
        model.setSpokenPunctHint(QStringLiteral("say comma"));
        model.showError(message, requestID);
        QCOMPARE(model.errorMessage.get(), shown);
        QVERIFY(model.showErrorToast);
        // An error replaces any notice content.
        QCOMPARE(model.phase.get(), RecordingHUDModel::Phase::Listening);
        // The arrow reaches the optional held by the property, so this asks whether a count is
        // stored, not whether it is zero.
        QVERIFY(!model.polishFixCount->has_value());
        QVERIFY(!model.spokenPunctHint->has_value());
        QVERIFY(!model.orchestrationHint->has_value());
    }

    void noticesClearEachOther_data()
    {
        QTest::addColumn<int>("notice");
        QTest::newRow("polish fixes") << 0;
        QTest::newRow("spoken punctuation hint") << 1;
        QTest::newRow("orchestration hint") << 2;
    }

    // Setting one notice must remove the other two along with preview and status text, so that
    // only one thing is left to show.
    void noticesClearEachOther()
    {
        QFETCH(int, notice);
        RecordingHUDModel model;
        // The fields are written directly because the setters would clear each other; this is the
        // way to have all three filled at once.
        model.polishFixCount = 2;
        model.spokenPunctHint = QStringLiteral("a");
        model.orchestrationHint = QStringLiteral("b");
        model.previewText = QStringLiteral("partial");
        model.statusText = QStringLiteral("status");
        if (notice == 0)
            model.setPolishFixes(5);
        else if (notice == 1)
            model.setSpokenPunctHint(QStringLiteral("hint"));
        else
            model.setOrchestrationHint(QStringLiteral("hint"));
        QCOMPARE(model.phase.get(), RecordingHUDModel::Phase::Preview);
        // Comparing with the row number checks both sides: for row 1 the three lines expect false,
        // true, false, so the chosen notice has to stay and the others have to go.
        QCOMPARE(model.polishFixCount->has_value(), notice == 0);
        QCOMPARE(model.spokenPunctHint->has_value(), notice == 1);
        QCOMPARE(model.orchestrationHint->has_value(), notice == 2);
        QVERIFY(model.previewText->isEmpty());
        QVERIFY(model.statusText->isEmpty());
    }

    // The rows give the limits: opening delay 200 to 3000 ms, closing delay 100 to 1200 ms, scale
    // 0.8 to 1.5, opacity 0.5 to 1.0. A delay of 50 becomes 200 and one of 5000 becomes 3000. The
    // last row passes unchanged, with its opacity exactly on the upper limit.
    void preferencesAreClamped_data()
    {
        QTest::addColumn<int>("openDelay");
        QTest::addColumn<int>("closeDelay");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("expectedOpen");
        QTest::addColumn<int>("expectedClose");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<double>("expectedOpacity");
        QTest::newRow("below every range") << 50 << 20 << 0.5 << 0.2 << 200 << 100 << 0.8 << 0.5;
        QTest::newRow("above every range") << 5000 << 2000 << 2.0 << 1.4 << 3000 << 1200 << 1.5 << 1.0;
        QTest::newRow("inside") << 350 << 280 << 1.2 << 1.0 << 350 << 280 << 1.2 << 1.0;
    }

    void preferencesAreClamped()
    {
        QFETCH(int, openDelay);
        QFETCH(int, closeDelay);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        // The record accepts out-of-range numbers as they are; it is applyHudPreferences() that
        // pulls them into range on the way into the model.
        HudConfig config;
        config.menuTriggerDelayMs = openDelay;
        config.menuCloseDelayMs = closeDelay;
        config.micScale = scale;
        config.opacity = opacity;
        config.anchorPreset = HudAnchorPreset::TopCenter;
        RecordingHUDModel model;
        model.applyHudPreferences(config);
        QTEST(model.menuTriggerDelayMs.get(), "expectedOpen");
        QTEST(model.menuCloseDelayMs.get(), "expectedClose");
        QTEST(model.micScale.get(), "expectedScale");
        QTEST(model.hudOpacity.get(), "expectedOpacity");
        // Not set above, so this is the record's own default replacing the model's initial false.
        QCOMPARE(model.showMenuOnHover.get(), true);
    }

    void accentColour()
    {
        HudConfig config;
        config.accentColor = {false, 0.2, 0.45, 1.0};
        RecordingHUDModel model;
        model.applyHudPreferences(config);
        // The three components arrive as red, green and blue, and the colour is fully opaque.
        QCOMPARE(model.hudAccentColor.get(), QColor::fromRgbF(0.2f, 0.45f, 1.0f, 1.0f));
        // Only the flag changes and the components stay, so the invalid colour below shows that
        // the flag wins over them. Code reading hudAccentColor has to treat an invalid colour as a
        // request for the system accent.
        config.accentColor.useSystemAccent = true;
        model.applyHudPreferences(config);
        QVERIFY(!model.hudAccentColor->isValid()); // the system accent, components ignored
    }

    // Follows the collapse counter through an opening, a closing and a forced closing: 0, 1, 2. It
    // advances on closing only, and the stored reason is the one given last.
    void quickMenuStateMachine()
    {
        RecordingHUDModel model;
        model.toggleHoverMenu(); // opens: no reason, no collapse
        QVERIFY(model.isHoverMenuUserTriggered);
        // Unlike its neighbours this field is a plain optional, so it is tested and compared
        // without .get().
        QVERIFY(!model.pendingMenuCloseReason);
        QCOMPARE(model.hoverCollapseGeneration.get(), quint64(0));
        model.toggleHoverMenu(); // closes
        QVERIFY(!model.isHoverMenuUserTriggered);
        QCOMPARE(model.pendingMenuCloseReason, std::optional(HUDHoverCloseReason::UserDismiss));
        QCOMPARE(model.hoverCollapseGeneration.get(), quint64(1));

        // Forcing a closed menu shut still advances and overwrites the reason.
        model.forceHoverMenuClosed(HUDHoverCloseReason::RecordingStarted);
        QCOMPARE(model.hoverCollapseGeneration.get(), quint64(2));
        QCOMPARE(model.pendingMenuCloseReason, std::optional(HUDHoverCloseReason::RecordingStarted));
    }

    void menuClosed_data()
    {
        QTest::addColumn<bool>("pulse");
        QTest::newRow("pulse on close") << true;
        QTest::newRow("no pulse") << false;
    }

    // Closing tidies up in one call: both popovers go, the pending reason moves to the last
    // reason, and the listener is told.
    void menuClosed()
    {
        QFETCH(bool, pulse);
        RecordingHUDModel model;
        model.menuPulseOnClose = pulse;
        // Each of these is set so that the call has something to undo; left at their defaults, the
        // checks below would prove nothing.
        model.isPolishPopoverPresented = true;
        model.isClipboardPopoverPresented = true;
        model.pendingMenuCloseReason = HUDHoverCloseReason::PointerExit;
        std::optional<HUDHoverCloseReason> reported;
        model.onHoverMenuDidClose = [&](HUDHoverCloseReason reason) { reported = reason; };
        model.handleMenuClosed(HUDHoverCloseReason::PointerExit);
        // The pulse setting affects this counter alone: it goes to 1 with the pulse and stays at 0
        // without, while the other results are the same in both rows.
        QCOMPARE(model.menuCloseFeedbackGeneration.get(), quint64(pulse ? 1 : 0));
        QVERIFY(!model.isPolishPopoverPresented && !model.isClipboardPopoverPresented);
        // The reason is used up by the close, so a later close cannot report it again by mistake.
        QVERIFY(!model.pendingMenuCloseReason);
        QCOMPARE(model.lastMenuCloseReason.get(), std::optional(HUDHoverCloseReason::PointerExit));
        QCOMPARE(reported, std::optional(HUDHoverCloseReason::PointerExit));
    }

    // A new recording closes the polish popover but not the clipboard one, unlike
    // handleMenuClosed(), which closes both.
    void resetForRecordingKeepsTheClipboardPopover()
    {
        RecordingHUDModel model;
        model.isPolishPopoverPresented = true;
        model.isClipboardPopoverPresented = true;
        // Any level other than zero will do; it shows that the meter is reset and does not start
        // from the previous recording's last value.
        model.audioLevel = 0.7;
        model.resetForRecording(QStringLiteral("Local"), QStringLiteral("Listening"));
        QVERIFY(!model.isPolishPopoverPresented);
        QVERIFY(model.isClipboardPopoverPresented);
        QCOMPARE(model.audioLevel.get(), 0.0);
        QCOMPARE(model.engineLabel.get(), QStringLiteral("Local"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestRecordingHUDModel)
#include "tst_recordinghudmodel.moc"
