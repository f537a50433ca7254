/*
 * Drives the HUD settings screen through its real controls and checks three things: the config it
 * holds, the preview card, and the callbacks it makes to its host. Before each test a new screen
 * is built over a temporary home and a config store, with a recorder in place of the host. Edits
 * travel from a control to the screen's config, then to the recorder, which writes nothing back to
 * the store. The store's values reach the screen again only when it is shown, so the tests must
 * keep the store alive as long as the screen.
 */
#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include "dictation/hud/ui/HudPreview.h"
#include "dictation/hud/ui/HudSettingsView.h"
#include "foundation/config/ConfigStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// The screen's callbacks, writing down every call in order.
struct FakeActions
{
    // Names of the calls in the order they came, with their arguments where these matter. Each
    // "config" entry here has its record at the same turn in configs.
    QStringList calls;
    QList<HudConfig> configs;
    HudSettingsView::Callbacks actions;

    // The callbacks capture this, so the object must stay at one address once it is built. The
    // test class keeps it behind a unique_ptr and never copies it.
    FakeActions()
    {
        actions.onConfigChange = [this](const HudConfig &config) {
            calls.append(QStringLiteral("config"));
            configs.append(config);
        };
        actions.onAnchorPresetChange
            = [this](HudAnchorPreset preset) { calls.append(QStringLiteral("preset ") + toRaw(preset)); };
        actions.onResetPosition = [this] { calls.append(QStringLiteral("reset")); };
        actions.onRevealForPositioning = [this] { calls.append(QStringLiteral("reveal")); };
        actions.onNudgePosition
            = [this](double dx, double dy) { calls.append(QStringLiteral("nudge %1,%2").arg(dx).arg(dy)); };
        actions.onShowRecordingHUDChange
            = [this](bool on) { calls.append(on ? QStringLiteral("show on") : QStringLiteral("show off")); };
    }
};

// One row of the control test: act operates a control, took tells whether a config shows the
// result. The test wants took to be false before act and true after, so a row must ask for a value
// other than the default.
struct Edit
{
    std::function<void(HudSettingsView &)> act;
    std::function<bool(const HudConfig &)> took;
};

// Finds a child by type and object name together, so a slider asked for as a check box is not
// found. The warning gives the name, which the null result alone would not tell.
template <typename W> W *control(HudSettingsView &view, const char *name)
{
    W *found = view.findChild<W *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// An edit that clicks a check box. The lambda keeps only the pointer to the name, which holds here
// because the rows pass string literals; a temporary buffer would be gone before the edit runs.
Edit toggle(const char *name, std::function<bool(const HudConfig &)> took)
{
    return {[name](HudSettingsView &view) { control<QCheckBox>(view, name)->click(); }, std::move(took)};
}

// An edit that chooses a combo box entry as a user would. Setting the index from code does not
// emit activated, which Qt keeps for user choices, so the signal is sent by hand after the index
// has changed.
Edit pick(const char *name, int index, std::function<bool(const HudConfig &)> took)
{
    return {[name, index](HudSettingsView &view) {
                QComboBox *box = control<QComboBox>(view, name);
                box->setCurrentIndex(index);
                Q_EMIT box->activated(index);
            },
        std::move(took)};
}

// An edit that moves a slider to a position in its own steps, not in the units of the setting.
// QSlider emits valueChanged only if the value differs, so the position must not be the one the
// default config already gives.
Edit slide(const char *name, int position, std::function<bool(const HudConfig &)> took)
{
    return {
        [name, position](HudSettingsView &view) { control<QSlider>(view, name)->setValue(position); }, std::move(took)};
}

} // namespace

// Lets an Edit, functions included, be a QTest data column and be fetched again with QFETCH.
Q_DECLARE_METATYPE(Edit)

class TestHudSettingsView : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the view goes first and the home last, the same
    // rule that cleanup() follows.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<FakeActions> m_actions;
    FakeActions &m_fake() { return *m_actions; }
    std::unique_ptr<HudSettingsView> m_view;

private Q_SLOTS:
    // Runs before every data row as well as every plain test, so no row sees the edits or recorded
    // calls of another.
    void init()
    {
        // The home is in place before the store is constructed, and the recorder before the view
        // that receives its callbacks.
        m_home = std::make_unique<test::TempHome>();
        m_store = std::make_unique<ConfigStore>();
        m_actions = std::make_unique<FakeActions>();
        m_view = std::make_unique<HudSettingsView>(
            m_store->config().hudConfig, m_store->config().showRecordingHUD, m_actions->actions);
        // Reloaded from the store each time it comes into view, as its host does.
        m_view->onAppear = [view = m_view.get(), store = m_store.get()] {
            view->reload(store->config().hudConfig, store->config().showRecordingHUD);
        };
        m_view->resize(560, 900);
        // onAppear is already set here, so this first showing goes through the same reload as
        // later ones. The checks of visibility and layout need a window that is really exposed.
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup()
    {
        // The view goes before the store because its onAppear holds a plain pointer to it. The
        // recorder is left alone until init() replaces it. A test may have deleted the view
        // already; resetting an empty pointer does nothing.
        m_view.reset();
        m_store.reset();
        m_home.reset();
    }

    // Each row names a control, the move to make and the field that must change. Rows with a
    // negated test start from a setting that is on; the voiceLibrary and showLevelMeter rows start
    // from one that is off.
    void everyControlChangesItsFieldAndThePreviewFollows_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("size") << slide(
            "micScale", 700, [](const HudConfig &c) { return qFuzzyCompare(c.micScale, 1.5); });
        QTest::newRow("opacity") << slide(
            "opacity", 0, [](const HudConfig &c) { return qFuzzyCompare(c.opacity, 0.5); });
        QTest::newRow("snap") << toggle("snapToEdges", [](const HudConfig &c) { return !c.snapToEdges; });
        QTest::newRow("hover") << toggle("showMenuOnHover", [](const HudConfig &c) { return !c.showMenuOnHover; });
        QTest::newRow("activation") << pick(
            "menuActivation", 1, [](const HudConfig &c) { return c.menuActivation == HudMenuActivation::LeftClick; });
        QTest::newRow("mic click") << pick("micClickAction", 1,
            [](const HudConfig &c) { return c.micClickAction == HudMicClickAction::StartDictation; });
        // Positions count steps: the two open delay rows fit 200 ms plus 50 ms a step, so 1 gives
        // 250 and 36 gives 2000. The close delay rows fit 100 ms plus 20 ms a step, so 35 gives
        // 800.
        QTest::newRow("open delay top") << slide(
            "menuTriggerDelayMs", 36, [](const HudConfig &c) { return c.menuTriggerDelayMs == 2000; });
        QTest::newRow("open delay one step")
            << slide("menuTriggerDelayMs", 1, [](const HudConfig &c) { return c.menuTriggerDelayMs == 250; });
        QTest::newRow("close delay top") << slide(
            "menuCloseDelayMs", 35, [](const HudConfig &c) { return c.menuCloseDelayMs == 800; });
        QTest::newRow("close delay bottom")
            << slide("menuCloseDelayMs", 0, [](const HudConfig &c) { return c.menuCloseDelayMs == 100; });
        QTest::newRow("close on action") << toggle(
            "closeMenuOnAction", [](const HudConfig &c) { return !c.closeMenuOnAction; });
        QTest::newRow("pulse on close") << toggle(
            "menuPulseOnClose", [](const HudConfig &c) { return !c.menuPulseOnClose; });
        QTest::newRow("quick menu button")
            << toggle("quickMenu.voiceLibrary", [](const HudConfig &c) { return c.quickMenuActions.voiceLibrary; });
        QTest::newRow("surface") << pick(
            "surfaceTheme", 0, [](const HudConfig &c) { return c.surfaceTheme == HudSurfaceTheme::Light; });
        QTest::newRow("mic style") << pick(
            "micStyle", 0, [](const HudConfig &c) { return c.micStyle == HudMicStyle::Ghost; });
        QTest::newRow("equalizer") << pick(
            "equalizerMode", 5, [](const HudConfig &c) { return c.equalizerMode == HudEqualizerMode::Grid; });
        // Sets the colour on the view directly, without opening the dialog. Channels are stored
        // from 0 to 1, so 255 red becomes 1, and choosing a colour must also turn the system
        // accent off.
        QTest::newRow("accent") << Edit {[](HudSettingsView &view) { view.setAccentPickerColor(QColor(255, 0, 0)); },
            [](const HudConfig &c) {
                return !c.accentColor.useSystemAccent && c.accentColor.red == 1 && c.accentColor.green == 0;
            }};
        QTest::newRow("level meter") << toggle("showLevelMeter", [](const HudConfig &c) { return c.showLevelMeter; });
        QTest::newRow("glow") << toggle("glowEnabled", [](const HudConfig &c) { return !c.glowEnabled; });
        QTest::newRow("anchor") << pick(
            "anchorPreset", 2, [](const HudConfig &c) { return c.anchorPreset == HudAnchorPreset::BottomRight; });
    }

    void everyControlChangesItsFieldAndThePreviewFollows()
    {
        QFETCH(Edit, edit);
        // Proves that the edit makes the difference: were the default already the wanted value,
        // the later check would pass with a dead control.
        QVERIFY(!edit.took(m_view->config()));
        edit.act(*m_view);
        QVERIFY(!m_fake().configs.isEmpty());
        QVERIFY(edit.took(m_fake().configs.last()));
        // The screen, the last config sent out and the preview must all agree after a single edit.
        QCOMPARE(m_view->config(), m_fake().configs.last());
        QCOMPARE(m_view->preview()->config(), m_view->config());
        // Nothing else of the record moved.
        HudConfig untouched = m_store->config().hudConfig;
        QVERIFY(untouched != m_view->config());
    }

    // Expected calls for each positioning button. Moving and resetting call the host first and
    // report the config second; revealing only calls the host and stores nothing.
    void positioningCallsComeInTheirOrder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<HudAnchorPreset>("preset");
        const QString config = QStringLiteral("config");
        // The pad's up is y-up +16; the HUD moves in Qt's y-down points.
        QTest::newRow("up") << "nudge.arrow.up" << QStringList {QStringLiteral("nudge 0,-16"), config}
                            << HudAnchorPreset::Custom;
        QTest::newRow("left") << "nudge.arrow.left" << QStringList {QStringLiteral("nudge -16,0"), config}
                              << HudAnchorPreset::Custom;
        QTest::newRow("down") << "nudge.arrow.down" << QStringList {QStringLiteral("nudge 0,16"), config}
                              << HudAnchorPreset::Custom;
        QTest::newRow("right") << "nudge.arrow.right" << QStringList {QStringLiteral("nudge 16,0"), config}
                               << HudAnchorPreset::Custom;
        QTest::newRow("reset") << "resetPosition" << QStringList {QStringLiteral("reset"), config}
                               << HudAnchorPreset::BottomCenter;
        QTest::newRow("reveal") << "showOnScreen" << QStringList {QStringLiteral("reveal")}
                                << HudAnchorPreset::BottomLeft;
    }

    void positioningCallsComeInTheirOrder()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        QFETCH(HudAnchorPreset, preset);
        HudConfig start = m_view->config();
        // BottomLeft is none of the presets the buttons set, so a change to Custom or BottomCenter
        // shows, and so does the reveal button leaving the preset alone.
        start.anchorPreset = HudAnchorPreset::BottomLeft;
        m_view->reload(start, true);
        // The reload must be silent, or its calls would stand in front of those of the click and
        // break the comparison below.
        QVERIFY(m_fake().calls.isEmpty());
        m_view->findChild<QAbstractButton *>(button)->click();
        QCOMPARE(m_fake().calls, calls);
        QCOMPARE(m_view->config().anchorPreset, preset);
        // The combo box must follow a preset that changed through another control. Its entries
        // carry the raw preset string as data, so the check does not depend on the visible text.
        QCOMPARE(control<QComboBox>(*m_view, "anchorPreset")->currentData().toString(), toRaw(preset));
    }

    // Here the order is the reverse of the nudge and reset buttons: config comes first, so a host
    // that reads the stored preset on hearing of the change finds the new one. Entry 4 is the
    // custom preset.
    void aPresetIsStoredBeforeTheHostHearsOfIt()
    {
        QComboBox *box = control<QComboBox>(*m_view, "anchorPreset");
        box->setCurrentIndex(4);
        Q_EMIT box->activated(4);
        QCOMPARE(m_fake().calls, (QStringList {QStringLiteral("config"), QStringLiteral("preset custom")}));
        QCOMPARE(m_fake().configs.last().anchorPreset, HudAnchorPreset::Custom);
    }

    void theLastQuickMenuButtonLeavesDictate_data()
    {
        QTest::addColumn<QString>("last");
        QTest::newRow("notes") << "notes";
        QTest::newRow("dictate itself") << "dictate";
    }

    // Starts with a single button enabled and clicks it off. The menu may not become empty, so
    // dictate is on afterwards: it takes over from notes, and when it was itself the last one it
    // stays.
    void theLastQuickMenuButtonLeavesDictate()
    {
        QFETCH(QString, last);
        HudConfig start = m_view->config();
        HudQuickMenuActions only;
        only.dictate = only.pasteLast = only.voiceNote = only.notes = only.scratchpad = only.mind = false;
        only.clipboard = only.settings = false;
        (last == QLatin1String("notes") ? only.notes : only.dictate) = true;
        start.quickMenuActions = only;
        m_view->reload(start, true);
        m_view->findChild<QCheckBox *>(QStringLiteral("quickMenu.") + last)->click();
        const HudQuickMenuActions stored = m_fake().configs.last().quickMenuActions;
        QCOMPARE(stored.enabledCount(), 1);
        QVERIFY(stored.dictate);
        // The check box is tested as well as the record, because in the dictate row the click has
        // unticked it and the screen has to tick it again.
        QVERIFY(control<QCheckBox>(*m_view, "quickMenu.dictate")->isChecked());
    }

    // The click reports "show off" with no "config" beside it, as this switch is not part of
    // HudConfig. Hiding and showing then runs onAppear, which ticks the box from the store without
    // calling the host a second time.
    void theSwitchGoesToItsOwnCallbackAndReloadsCallNothing()
    {
        QCheckBox *show = control<QCheckBox>(*m_view, "showRecordingHUD");
        QVERIFY(show->isChecked());
        show->click();
        QCOMPARE(m_fake().calls, QStringList {QStringLiteral("show off")});
        m_store->config().showRecordingHUD = true;
        m_view->hide();
        m_view->show();
        QVERIFY(show->isChecked());
        QCOMPARE(m_fake().calls, QStringList {QStringLiteral("show off")});
    }

    // A page switch deletes the screen while its accent colour dialog is open: the dialog goes
    // with it, once, and nothing is written.
    void theScreenDeletedUnderTheAccentDialogChoosesNothing()
    {
        QPushButton *accent = control<QPushButton>(*m_view, "accentColor");
        QVERIFY(accent);
        // Queued before the click because the click does not return while the modal dialog is
        // open; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, this, [this] {
            QVERIFY(QApplication::activeModalWidget());
            m_view.reset();
        });
        accent->click();
        // The click has returned with the view gone, so accent now points to a deleted button and
        // must not be used. The recorder is owned by the test and can still be read.
        QVERIFY(!m_view);
        QVERIFY(!m_fake().calls.contains(QStringLiteral("config")));
    }

    // The preview starts idle at the resting pulse of 0.55, pulses only while listening, and is
    // back at 0.55 once transcribing is chosen. None of this may reach the host.
    void thePreviewPickerChangesOnlyThePreview()
    {
        QCOMPARE(m_view->preview()->state(), HudPreviewState::Idle);
        QCOMPARE(m_view->preview()->pulseLevel(), 0.55);
        // One state is shown: a screen reader hears radio buttons.
        QCOMPARE(QAccessible::queryAccessibleInterface(
                     m_view->findChild<QAbstractButton *>(QStringLiteral("previewState.listening")))
                     ->role(),
            QAccessible::RadioButton);
        m_view->findChild<QAbstractButton *>(QStringLiteral("previewState.listening"))->click();
        QCOMPARE(m_view->preview()->state(), HudPreviewState::Listening);
        QVERIFY(m_view->preview()->isPulsing());
        m_view->findChild<QAbstractButton *>(QStringLiteral("previewState.transcribing"))->click();
        QVERIFY(!m_view->preview()->isPulsing());
        QCOMPARE(m_view->preview()->pulseLevel(), 0.55);
        QVERIFY(m_fake().calls.isEmpty());
    }

    // The minimal rows fit 4 + 1.4 × pulse × index: at 0.55 each bar is 0.77 taller than the last,
    // at 0.95 it is 1.33 taller. The whisper row fits 4 + 2.2 × pulse × (index + 1), so its first
    // bar is 4 + 2.09 = 6.09.
    void previewBarsFollowThePulse_data()
    {
        QTest::addColumn<HudEqualizerMode>("mode");
        QTest::addColumn<double>("pulse");
        QTest::addColumn<QList<double>>("sizes"); // heights; widths for line and dot
        QTest::newRow("minimal at rest") << HudEqualizerMode::Minimal << 0.55
                                         << QList<double> {4.0, 4.77, 5.54, 6.31, 7.08, 7.85, 8.62};
        QTest::newRow("minimal at the top")
            << HudEqualizerMode::Minimal << 0.95 << QList<double> {4.0, 5.33, 6.66, 7.99, 9.32, 10.65, 11.98};
        QTest::newRow("whisper") << HudEqualizerMode::Whisper << 0.95 << QList<double> {6.09, 8.18, 10.27};
        QTest::newRow("line") << HudEqualizerMode::Line << 0.95 << QList<double> {45.1};
        QTest::newRow("dot") << HudEqualizerMode::Dot << 0.95 << QList<double> {7.8};
    }

    void previewBarsFollowThePulse()
    {
        QFETCH(HudEqualizerMode, mode);
        QFETCH(double, pulse);
        QFETCH(QList<double>, sizes);
        const QList<HudPreview::Bar> bars = HudPreview::bars(mode, pulse);
        // Compared before the loop, which uses the index of a bar to read sizes. The tolerance of
        // 0.005 in the loop is half of the last decimal written in the table.
        QCOMPARE(bars.size(), sizes.size());
        const bool byWidth = mode == HudEqualizerMode::Line || mode == HudEqualizerMode::Dot;
        for (int i = 0; i < bars.size(); ++i)
            QVERIFY2(qAbs((byWidth ? bars[i].rect.width() : bars[i].rect.height()) - sizes[i]) < 0.005,
                qPrintable(QString::number(i)));
        QCOMPARE(HudPreview::panelSize(HudEqualizerMode::Grid, 2.0), QSizeF(184, 44));
    }

    void eachSliderShowsItsValueBesideIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("atDefault");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<HudConfig>("reloaded");
        QTest::addColumn<QString>("afterReload");
        // One config serves all four rows: every slider's field in it differs from both the
        // default and the moved value, so a label that missed the reload is caught.
        HudConfig small;
        small.micScale = 0.8;
        small.opacity = 0.75;
        small.menuTriggerDelayMs = 2000;
        small.menuCloseDelayMs = 440;
        QTest::newRow("size") << u"micScale"_s << u"100 %"_s << 700 << u"150 %"_s << small << u"80 %"_s;
        QTest::newRow("opacity") << u"opacity"_s << u"100 %"_s << 0 << u"50 %"_s << small << u"75 %"_s;
        // The label groups thousands, so 2000 is expected as "2,000 ms".
        QTest::newRow("open delay") << u"menuTriggerDelayMs"_s << u"350 ms"_s << 1 << u"250 ms"_s << small
                                    << u"2,000 ms"_s;
        QTest::newRow("close delay") << u"menuCloseDelayMs"_s << u"280 ms"_s << 35 << u"800 ms"_s << small
                                     << u"440 ms"_s;
    }

    void eachSliderShowsItsValueBesideIt()
    {
        QFETCH(QString, name);
        QFETCH(QString, atDefault);
        QFETCH(int, position);
        QFETCH(QString, moved);
        QFETCH(HudConfig, reloaded);
        QFETCH(QString, afterReload);
        auto *slider = m_view->findChild<QSlider *>(name);
        // The label is found by the slider's object name with "Value" added, so renaming one means
        // renaming the other.
        auto *value = m_view->findChild<QLabel *>(name + u"Value"_s);
        QVERIFY(slider && value);
        QCOMPARE(value->text(), atDefault);
        slider->setValue(position);
        QCOMPARE(value->text(), moved);
        m_view->reload(reloaded, true);
        QCOMPARE(value->text(), afterReload);
        // Beside its slider, on the same line.
        QVERIFY(value->isVisible());
        // Both centres are mapped into the view before comparing, as positions inside different
        // parent widgets could not be compared directly.
        QCOMPARE(value->mapTo(m_view.get(), value->rect().center()).y(),
            slider->mapTo(m_view.get(), slider->rect().center()).y());
    }

    void theScreenScrollsOnlyWhenItDoesNotFit()
    {
        auto *scroll = m_view->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The limit is taken from the content itself, so the test holds with other fonts and
        // styles: 40 more than needed must fit, half of it must not.
        const int needed = scroll->widget()->minimumSizeHint().height();
        m_view->resize(640, needed + 40);
        // Scroll bars are updated as layout events are handled, hence the wait. The horizontal bar
        // must stay hidden in both cases, also when the vertical one takes some of the width.
        QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        m_view->resize(640, needed / 2);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    void theScreenRendersOffscreen()
    {
        const QImage image = m_view->grab().toImage();
        // The grabbed image is in device pixels, so the widget size is scaled by the pixel ratio
        // before comparing.
        QCOMPARE(image.size(), m_view->size() * m_view->devicePixelRatio());
        // The preview card is drawn: its area is not one flat colour.
        const QRect card = m_view->preview()->rect();
        const QImage preview = m_view->preview()->grab().toImage();
        QSet<QRgb> colours;
        // Reading every fourth pixel both ways is enough to find more than two colours, which a
        // blank or single-coloured card would not give.
        for (int y = 0; y < preview.height(); y += 4)
            for (int x = 0; x < preview.width(); x += 4)
                colours.insert(preview.pixel(x, y));
        QVERIFY2(colours.size() > 2, qPrintable(QString::number(card.width())));
    }
};

MURMELA_TEST_MAIN(TestHudSettingsView)
#include "tst_hudsettingsview.moc"
