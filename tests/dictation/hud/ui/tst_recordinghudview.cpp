/*
 * Checks how the HUD's view turns a RecordingHUDModel into a layout, a drawing and popovers. The
 * layout is read straight from layoutFor(), a function of the model alone, while the drawing is
 * rendered into an image and its painted pixels are counted. bring() puts a model into a named
 * State, so the layout table and the drawing table use the same setups. Tests with a live view
 * change the model first and then process events, which lets the view catch up before it is read.
 * The popover tests also fill model.actions and check that a choice closes the popover and reaches
 * its callback.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudClipboardPopup.h"
#include "dictation/hud/ui/RecordingHUDPolishPopover.h"
#include "dictation/hud/ui/RecordingHUDView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/HudMetaTypes.h"
#include "support/TestMain.h"

using namespace murmela;
using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;
using Layout = RecordingHUDView::Layout;

Q_DECLARE_METATYPE(Layout)

namespace {

// Setups for the tables below, each turned into model changes by bring(). Several hold two notices
// at once, to show which of them wins.
enum class State { Anchor, Transcribing, Error, EmptyError, Polish, PolishOutsidePreview, Orchestration, Spoken, Both };

void bring(RecordingHUDModel &model, State state)
{
    // The starting point for the notices; the two anchor states set the mode back to Idle.
    model.displayMode = DisplayMode::Active;
    switch (state) {
    case State::Anchor:
        model.displayMode = DisplayMode::Idle;
        break;
    case State::Transcribing:
        model.displayMode = DisplayMode::Idle;
        model.phase = Phase::Transcribing;
        break;
    case State::Error:
        // Polish fixes are set as well, so that the error has something to win over.
        model.setPolishFixes(4);
        model.showError(QStringLiteral("Microphone didn't start"));
        break;
    case State::EmptyError:
        model.setOrchestrationHint(QStringLiteral("Ran 2 actions"));
        // Raises the toast without a text: the view must pass over it and show the hint set
        // before.
        model.showErrorToast = true;
        break;
    case State::Polish:
        model.setPolishFixes(4);
        break;
    case State::PolishOutsidePreview:
        model.setPolishFixes(4);
        // Set after setPolishFixes(), so that Listening is the phase that stays; the fixes are
        // then in the model but must not be shown.
        model.phase = Phase::Listening;
        break;
    case State::Orchestration:
        model.setOrchestrationHint(QStringLiteral("Ran 2 actions"));
        break;
    case State::Spoken:
        model.setSpokenPunctHint(QStringLiteral("Say comma"));
        break;
    case State::Both:
        model.setSpokenPunctHint(QStringLiteral("Say comma"));
        // Written straight to the field and not through setOrchestrationHint(), so nothing else
        // changes and the spoken hint stays beside it.
        model.orchestrationHint = QStringLiteral("Ran 2 actions");
        break;
    }
}

// Counts pixels with an alpha above 8 of 255, so a barely visible trace of a shadow or a soft edge
// does not pass for a drawing.
int paintedPixelCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 8 ? 1 : 0;
    return count;
}

QImage render(QWidget &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the window's background out. With it the
    // whole image could be filled and the pixel count would prove nothing.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Stands after the unnamed namespace because the macro specialises a template at global scope, and
// State has to be declared before it.
Q_DECLARE_METATYPE(State)

class TestRecordingHUDView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. Some of them compare with English words such as "73
    // percent", so the language is fixed here.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void idleLayoutOrder_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<Layout>("layout");
        QTest::newRow("anchor") << State::Anchor << Layout::Anchor;
        // Transcribing has no layout of its own while idle: the anchor draws it.
        QTest::newRow("transcribing anchor") << State::Transcribing << Layout::Anchor;
        QTest::newRow("error wins over polish") << State::Error << Layout::ErrorToast;
        QTest::newRow("empty error gives way") << State::EmptyError << Layout::OrchestrationHint;
        QTest::newRow("polish") << State::Polish << Layout::PolishFixes;
        QTest::newRow("polish outside preview") << State::PolishOutsidePreview << Layout::Anchor;
        QTest::newRow("orchestration wins over spoken") << State::Both << Layout::OrchestrationHint;
        QTest::newRow("spoken") << State::Spoken << Layout::SpokenPunctHint;
    }

    void idleLayoutOrder()
    {
        QFETCH(State, state);
        QFETCH(Layout, layout);
        RecordingHUDModel model;
        bring(model, state);
        // Needs no view, so the order of the notices is checked without any window or event.
        QCOMPARE(RecordingHUDView::layoutFor(model), layout);
    }

    void hiddenAndCaptureLayouts()
    {
        RecordingHUDModel model;
        // The display mode is still the model's default, and in it not even an error is laid out:
        // the placeholder stays.
        model.showError(QStringLiteral("x"));
        QCOMPARE(RecordingHUDView::layoutFor(model), Layout::Placeholder);
        model.displayMode = DisplayMode::Active;
        // Takes the toast away, which would otherwise win over the anchor now that the mode is
        // Active.
        model.showErrorToast = false;
        QCOMPARE(RecordingHUDView::layoutFor(model), Layout::Anchor);
        // The recording layout starts while the capture is being prepared; isLiveCapture is still
        // unset here.
        model.isPreparingCapture = true;
        QCOMPARE(RecordingHUDView::layoutFor(model), Layout::Recording);
    }

    void eachStateDraws_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<HudMicStyle>("style");
        QTest::addColumn<HudSurfaceTheme>("theme");
        QTest::addColumn<QSize>("size");
        // Two themes, each with four microphone styles in two states and four notices: 2 x (4 x 2
        // + 4) = 24 rows.
        for (const HudSurfaceTheme theme : {HudSurfaceTheme::Dark, HudSurfaceTheme::Light}) {
            const char *t = theme == HudSurfaceTheme::Dark ? "dark" : "light";
            const std::pair<const char *, HudMicStyle> styles[] = {{"ghost", HudMicStyle::Ghost},
                {"dot", HudMicStyle::Dot}, {"hairline", HudMicStyle::Hairline}, {"capsule", HudMicStyle::Capsule}};
            for (const auto &[name, style] : styles) {
                QTest::addRow("%s %s", t, name) << State::Anchor << style << theme << QSize(76, 44);
                QTest::addRow("%s %s transcribing", t, name) << State::Transcribing << style << theme << QSize(76, 44);
            }
            QTest::addRow("%s error", t) << State::Error << HudMicStyle::Capsule << theme << QSize(120, 44);
            QTest::addRow("%s polish", t) << State::Polish << HudMicStyle::Capsule << theme << QSize(120, 44);
            QTest::addRow("%s orchestration", t)
                << State::Orchestration << HudMicStyle::Capsule << theme << QSize(76, 44);
            QTest::addRow("%s spoken", t) << State::Spoken << HudMicStyle::Capsule << theme << QSize(76, 44);
        }
    }

    void eachStateDraws()
    {
        QFETCH(State, state);
        QFETCH(HudMicStyle, style);
        QFETCH(HudSurfaceTheme, theme);
        QFETCH(QSize, size);
        RecordingHUDModel model;
        model.micStyle = style;
        model.surfaceTheme = theme;
        RecordingHUDView view(model);
        view.resize(size);
        // Done after the view is built, so the view has to notice the changes rather than read
        // them once in its constructor.
        bring(model, state);
        QCoreApplication::processEvents();
        const QImage image = render(view);
        QCOMPARE(image.size(), size);
        QVERIFY(paintedPixelCount(image) > 40);
        const QRectF drawn = view.drawnRect();
        QVERIFY(!drawn.isEmpty());
        // Anything drawn outside the view would be cut off by its edges.
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(drawn));
    }

    void eachEqualizerLookDraws_data()
    {
        QTest::addColumn<HudEqualizerMode>("mode");
        QTest::addColumn<QSizeF>("capsule");
        // The expected size of the capsule for each look. The largest, 108 by 28, leaves 4 points
        // on each side in the view of 116 by 36 used below.
        QTest::newRow("whisper") << HudEqualizerMode::Whisper << QSizeF(50, 22);
        QTest::newRow("line") << HudEqualizerMode::Line << QSizeF(62, 18);
        QTest::newRow("dot") << HudEqualizerMode::Dot << QSizeF(42, 18);
        QTest::newRow("minimal") << HudEqualizerMode::Minimal << QSizeF(108, 26);
        QTest::newRow("studio") << HudEqualizerMode::Studio << QSizeF(108, 26);
        QTest::newRow("grid") << HudEqualizerMode::Grid << QSizeF(108, 28);
    }

    void eachEqualizerLookDraws()
    {
        QFETCH(HudEqualizerMode, mode);
        QFETCH(QSizeF, capsule);
        RecordingHUDModel model;
        model.equalizerMode = mode;
        RecordingHUDView view(model);
        // A clock that stands still, so a look that moves with time is drawn the same in each run.
        view.now = [] { return 100.0; };
        view.resize(116, 36);
        model.displayMode = DisplayMode::Active;
        model.isLiveCapture = true;
        model.audioLevel = 0.6;
        QCoreApplication::processEvents();
        QCOMPARE(view.layout(), Layout::Recording);
        QCOMPARE(view.drawnRect().size(), capsule);
        // The frame reserved for a look must be at least as wide as its capsule, or the capsule
        // would be cut off.
        QVERIFY(RecordingHUDView::recordingFrame(mode).width() >= capsule.width());
        QVERIFY(paintedPixelCount(render(view)) > 40);
    }

    void tapFinishesOnlyWhileListening()
    {
        RecordingHUDModel model;
        int finished = 0;
        model.actions.onFinishRecording = [&finished] { ++finished; };
        RecordingHUDView view(model);
        view.resize(116, 36);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        model.displayMode = DisplayMode::Active;
        model.isLiveCapture = true;
        QCoreApplication::processEvents();
        // Aims at the capsule as it was really drawn, which needs the events above to have been
        // processed.
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.drawnRect().center().toPoint());
        QCOMPARE(finished, 1);
        model.phase = Phase::Transcribing;
        // The middle of the 116 by 36 view, given as numbers because the drawn rectangle may
        // change with the phase. The tap lands but must not finish the recording a second time.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(58, 18));
        QCOMPARE(finished, 1);
    }

    void accessibilityValueIsTheTruncatedPercent()
    {
        RecordingHUDModel model;
        RecordingHUDView view(model);
        model.displayMode = DisplayMode::Active;
        model.isLiveCapture = true;
        model.audioLevel = 0.734;
        QCoreApplication::processEvents();
        // 0.734 is 73.4 percent, and the fraction is dropped.
        QCOMPARE(view.accessibleDescription(), QStringLiteral("73 percent"));
        model.audioLevel = 1.0;
        model.isHandsFree = true;
        QCoreApplication::processEvents();
        QCOMPARE(view.accessibleDescription(), QStringLiteral("100 percent"));
        QCOMPARE(view.toolTip(), AppLanguageStore::shared().t(u"hud.hover.tapToFinish"));
    }

    void handsFreePulseFollowsGlowAndMotion_data()
    {
        // The pulse needs both: the glow switched on and motion not reduced.
        QTest::addColumn<bool>("glow");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("breathes");
        QTest::newRow("glow") << true << false << true;
        QTest::newRow("no glow") << false << false << false;
        QTest::newRow("reduce motion") << true << true << false;
    }

    void handsFreePulseFollowsGlowAndMotion()
    {
        QFETCH(bool, glow);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, breathes);
        RecordingHUDModel model;
        model.glowEnabled = glow;
        RecordingHUDView view(model);
        // Set before the hands-free state begins, so the view already knows it when it decides
        // whether to breathe.
        view.reduceMotion = reduceMotion;
        model.displayMode = DisplayMode::Active;
        model.isLiveCapture = true;
        model.isHandsFree = true;
        QCoreApplication::processEvents();
        // 1.0 is the size at rest. The pulse takes time to grow, so it is waited for, whereas
        // without a pulse the value must simply be 1.0.
        if (breathes)
            QTRY_VERIFY(view.handsFreePulse() > 1.01);
        else
            QCOMPARE(view.handsFreePulse(), 1.0);
        model.isHandsFree = false;
        QCoreApplication::processEvents();
        // Waits, as a running pulse may need a moment to come back to rest.
        QTRY_COMPARE(view.handsFreePulse(), 1.0);
    }

    void polishPopover()
    {
        RecordingHUDModel model;
        RecordingHUDView view(model);
        view.resize(76, 44);
        model.displayMode = DisplayMode::Idle;
        model.autoPolishEnabled = true;
        model.autoCleanupLevel = AutoCleanupLevel::Light;
        // The flag in the model opens the popover, once the view has processed the change; the
        // view then has a popover to hand out.
        model.isPolishPopoverPresented = true;
        QCoreApplication::processEvents();
        RecordingHUDPolishPopover *popover = view.polishPopover();
        QVERIFY(popover);
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->width(), 280);
        // The buttons stand in the order of the levels: 0 is Light, and 2, clicked below, is
        // Aggressive.
        QVERIFY(popover->levelButton(0)->isChecked());
        QCOMPARE(popover->hintLabel()->text(), AppLanguageStore::shared().t(u"settings.style.cleanupLightHint"));

        // Without a callback the switch snaps back to the model's value.
        popover->autoPolishSwitch()->click();
        // The click has toggled the box by itself, while the model still says on. The popover has
        // to set the box back, or it would show a setting that is not in force.
        QVERIFY(popover->autoPolishSwitch()->isChecked());
        QVERIFY(popover->cleanupSection()->isVisibleTo(popover));

        // With the controller's wiring the model changes and the section follows.
        QList<AutoCleanupLevel> levels;
        // Set after the popover was opened, so the popover must look up the callbacks at the time
        // of the click and not keep copies from its start.
        model.actions.onAutoPolishChange = [&model](bool on) { model.autoPolishEnabled = on; };
        model.actions.onCleanupLevelChange = [&](AutoCleanupLevel level) {
            levels.append(level);
            model.autoCleanupLevel = level;
        };
        popover->levelButton(2)->click();
        QCOMPARE(levels, QList<AutoCleanupLevel> {AutoCleanupLevel::Aggressive});
        QCOMPARE(popover->hintLabel()->text(), AppLanguageStore::shared().t(u"settings.style.cleanupAggressiveHint"));
        popover->autoPolishSwitch()->click();
        QVERIFY(!model.autoPolishEnabled);
        // The cleanup levels belong to auto polish, so switching it off hides their section.
        QVERIFY(!popover->cleanupSection()->isVisibleTo(popover));

        int opened = 0;
        model.actions.onOpenStyleSettings = [&] {
            // The popover is closed in the model before the callback runs, so the settings do not
            // open behind a popover that is still up.
            QVERIFY(!model.isPolishPopoverPresented);
            ++opened;
        };
        popover->styleButton()->click();
        QCOMPARE(opened, 1);
        QVERIFY(!popover->isVisible());
    }

    void theModelClosesThePopovers()
    {
        RecordingHUDModel model;
        RecordingHUDView view(model);
        model.displayMode = DisplayMode::Idle;
        model.isPolishPopoverPresented = true;
        model.isClipboardPopoverPresented = true;
        QCoreApplication::processEvents();
        // Both are open side by side here, so one dismissal has to close the two of them.
        QTRY_VERIFY(view.polishPopover() && view.polishPopover()->isVisible());
        QTRY_VERIFY(view.clipboardPopover() && view.clipboardPopover()->isVisible());
        model.handleMenuClosed(HUDHoverCloseReason::UserDismiss);
        QCoreApplication::processEvents();
        // The popovers are hidden and not deleted, so the view still returns them.
        QVERIFY(!view.polishPopover()->isVisible());
        QVERIFY(!view.clipboardPopover()->isVisible());
    }

    void clipboardStandInOnlyOpensTheLibrary()
    {
        RecordingHUDModel model;
        int opened = 0;
        model.actions.onOpenClipboardLibrary = [&opened] { ++opened; };
        RecordingHUDView view(model);
        model.displayMode = DisplayMode::Idle;
        model.isClipboardPopoverPresented = true;
        QCoreApplication::processEvents();
        HudClipboardPopup *popover = view.clipboardPopover();
        // No content factory is set here, so the popup offers its button to the library instead of
        // entries.
        QVERIFY(popover);
        bool inserted = false;
        model.actions.onInsertClipboardText
            = [&inserted](const QString &, const std::optional<QString> &) { inserted = true; };
        popover->openLibraryButton()->click();
        QCOMPARE(opened, 1);
        QVERIFY(!model.isClipboardPopoverPresented);
        // Opening the library closes the popup but must not insert any text.
        QVERIFY(!inserted);
    }

    // Installed content is hosted as it is; its choice closes the popup and reaches the HUD's action.
    void clipboardContentInsertsThroughTheHud()
    {
        // The factory is static and so shared by the popups of the whole program. It is called
        // when a popup is built, with the callbacks the content has to use.
        HudClipboardPopup::setContentFactory([](const HudClipboardPopupCallbacks &callbacks) -> QWidget * {
            auto *button = new QPushButton(u"choose"_qs);
            // The callbacks are copied into the lambda, since the reference is only good during
            // the factory call. Giving the button as context ends the connection together with it.
            QObject::connect(button, &QPushButton::clicked, button,
                [callbacks] { callbacks.onInsert(u"copied text"_qs, u"entry-1"_qs); });
            return button;
        });
        RecordingHUDModel model;
        QList<std::pair<QString, std::optional<QString>>> inserted;
        model.actions.onInsertClipboardText = [&inserted](const QString &text, const std::optional<QString> &id) {
            inserted.append({text, id});
        };
        RecordingHUDView view(model);
        model.displayMode = DisplayMode::Idle;
        model.isClipboardPopoverPresented = true;
        QCoreApplication::processEvents();
        HudClipboardPopup *popover = view.clipboardPopover();
        // Taken out again as soon as the popup is built and before the first check, because a
        // failed check returns from the test and would leave the factory in place for other tests.
        HudClipboardPopup::setContentFactory({});
        // With installed content the popup has no button to the library.
        QVERIFY(popover && !popover->openLibraryButton());
        // content() must be the very widget the factory made, not a wrapper around it.
        auto *choose = qobject_cast<QPushButton *>(popover->content());
        QVERIFY(choose);
        choose->click();
        QVERIFY(!model.isClipboardPopoverPresented);
        QVERIFY(!popover->isVisible());
        // The entry's id arrives together with its text. The outer parentheses keep the commas
        // inside the type from being read as separate macro arguments.
        QCOMPARE(inserted, (QList<std::pair<QString, std::optional<QString>>>({{u"copied text"_qs, u"entry-1"_qs}})));
    }
};

MURMELA_TEST_MAIN(TestRecordingHUDView)
#include "tst_recordinghudview.moc"
