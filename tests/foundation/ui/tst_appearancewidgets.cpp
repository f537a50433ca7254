/*
 * Drives the theme swatch, the settings picker and the rail picker as a user would and checks that
 * they agree with the AppearanceStore and the stored configuration. In the rail picker a choice
 * goes straight to the store; the settings picker hands it to a callback, and the test decides
 * whether that callback reaches the store. Both checkedThemes helpers turn a picker into a list,
 * so one comparison covers all its controls. The tests share one language store, while the home is
 * renewed around each run.
 */
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/AppearanceSettingsPicker.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/AppearanceSwatch.h"
#include "foundation/ui/UiThemeRailPicker.h"
#include "support/FakeSystemAppearance.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Collects the checked cards first and then the checked chips. Comparing with a list of one theme
// therefore fails when a second control is checked too, not only when the expected one is not.
QList<UiTheme> checkedThemes(const AppearanceSettingsPicker &picker)
{
    QList<UiTheme> checked;
    for (UiTheme theme : UiThemes::primaryThemes)
        if (picker.primaryButton(theme)->isChecked())
            checked.append(theme);
    for (UiTheme theme : UiThemes::advancedThemes)
        if (picker.advancedChip(theme)->isChecked())
            checked.append(theme);
    return checked;
}

// The same reading for the rail, where one accessor serves both groups of themes and a single
// nested loop is enough.
QList<UiTheme> checkedThemes(const UiThemeRailPicker &picker)
{
    QList<UiTheme> checked;
    // The braces make an initializer list, which needs both groups to be of one type.
    for (const auto &group : {UiThemes::primaryThemes, UiThemes::advancedThemes})
        for (UiTheme theme : group)
            if (picker.action(theme)->isChecked())
                checked.append(theme);
    return checked;
}

} // namespace

class TestAppearanceWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without tables every text reads as its key, which is what the checks below compare.
    void initTestCase() { AppLanguageStore::setShared(&m_keysOnly); }
    // The shared pointer aims at a member of this object, so it is cleared before that member is
    // destroyed.
    void cleanupTestCase() { AppLanguageStore::setShared(nullptr); }
    // Qt Test calls init before each test function and each data row, so a configuration written
    // by one run is not carried to the next through m_home.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void swatchFollowsTheDesktopMode()
    {
        // Declared before the store that gets its address: locals are destroyed in reverse order,
        // so the desktop outlives the store.
        test::FakeSystemAppearance desktop(false);
        AppearanceStore store;
        store.setSystemAppearance(&desktop);
        AppearanceSwatch swatch(UiTheme::System, store);
        // A point four pixels inside the right edge at half height, where the swatch shows its
        // page colour. pixel() counts image pixels, so the point fits the widget's coordinates at
        // a device pixel ratio of 1.
        const QPoint pageCorner(swatch.width() - 4, swatch.height() / 2);
        QCOMPARE(swatch.grab().toImage().pixel(pageCorner), AppearancePalette::light().page.rgb());
        // The same swatch has to follow the change without being built again; its state is checked
        // first, then what it paints.
        desktop.setDark(true);
        QVERIFY(swatch.showsDark());
        QCOMPARE(swatch.grab().toImage().pixel(pageCorner), AppearancePalette::dark().page.rgb());
    }

    void settingsPickerShowsTheSelection_data()
    {
        QTest::addColumn<UiTheme>("selection");
        QTest::addColumn<bool>("chipsShown");
        QTest::addColumn<QList<UiTheme>>("checked");
        QTest::newRow("paper") << UiTheme::Paper << true << QList<UiTheme> {UiTheme::Paper};
        // Slate has no checked control of its own: the Medium card stands for it, and the chips
        // stay closed because that card is a primary one.
        QTest::newRow("slate") << UiTheme::Slate << false << QList<UiTheme> {UiTheme::Medium};
        QTest::newRow("light") << UiTheme::Light << false << QList<UiTheme> {UiTheme::Light};
        // System sits among the advanced chips, like Paper, so the row must be open from the start
        // or the selection would be hidden.
        QTest::newRow("system") << UiTheme::System << true << QList<UiTheme> {UiTheme::System};
    }
    void settingsPickerShowsTheSelection()
    {
        QFETCH(UiTheme, selection);
        QFETCH(bool, chipsShown);
        QFETCH(QList<UiTheme>, checked);
        AppearanceStore store;
        // Nothing is clicked here, so the callback can stay empty.
        AppearanceSettingsPicker picker(selection, {}, store, false);
        // isVisible() is false for a child of a window that is not shown, so the row can be judged
        // only after this.
        picker.show();
        QCOMPARE(picker.advancedOpen(), chipsShown);
        QCOMPARE(picker.advancedRow()->isVisible(), chipsShown);
        // The toggle names what a click would do next, so an open row carries the "hide" key.
        QCOMPARE(picker.advancedToggle()->text(),
            chipsShown ? u"settings.appearance.advancedHide"_s : u"settings.appearance.advancedShow"_s);
        QCOMPARE(checkedThemes(picker), checked);
    }

    // A card chosen applies at once to every window, and the card selected is the theme in
    // force, also when the theme changed elsewhere.
    void theSelectedCardIsTheThemeInForce()
    {
        test::FakeSystemAppearance desktop(false);
        AppearanceStore store;
        store.setSystemAppearance(&desktop);
        ApplicationTheme theme(store);
        // This callback closes the circle: click, store, then both the application theme and the
        // picker's own selection.
        AppearanceSettingsPicker picker(
            UiTheme::Light, [&](UiTheme chosen) { store.apply(chosen); }, store, false);
        picker.show();

        QTest::mouseClick(picker.primaryButton(UiTheme::Dark), Qt::LeftButton);
        QCOMPARE(theme.scheme(), ColorScheme::Dark);
        // The scheme changes within the click, but widgets may get their palette later through the
        // event loop, hence the waiting comparison.
        QTRY_COMPARE(picker.palette().color(QPalette::Window), AppearancePalette::dark().page);
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::Dark});

        // Bypasses the picker, as a change made elsewhere would. The picker must move its check
        // mark and open the row that holds Paper.
        store.chooseAndPersist(UiTheme::Paper);
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::Paper});
        QVERIFY(picker.advancedRow()->isVisible());
        QTRY_COMPARE(picker.palette().color(QPalette::Window), AppearancePalette::paper().page);

        // The system theme follows the desktop.
        QTest::mouseClick(picker.advancedChip(UiTheme::System), Qt::LeftButton);
        // The desktop is still light, so System resolves to Light. Switching the desktop then
        // changes the scheme, while the checked chip remains System.
        QCOMPARE(theme.scheme(), ColorScheme::Light);
        desktop.setDark(true);
        QCOMPARE(theme.scheme(), ColorScheme::Dark);
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::System});
    }

    // The callback here only records, which separates what the picker does by itself from what the
    // store does in answer.
    void settingsPickerChoicesGoToTheCaller()
    {
        AppearanceStore store;
        QList<UiTheme> chosen;
        AppearanceSettingsPicker picker(
            UiTheme::Light, [&](UiTheme theme) { chosen.append(theme); }, store, false);
        picker.show();

        // Light is a primary theme, so the row starts closed. Once opened by hand it has to stay
        // open, even when a primary card is chosen.
        QTest::mouseClick(picker.advancedToggle(), Qt::LeftButton);
        QVERIFY(picker.advancedRow()->isVisible());
        QTest::mouseClick(picker.primaryButton(UiTheme::Dark), Qt::LeftButton);
        QVERIFY(picker.advancedRow()->isVisible());
        QTest::mouseClick(picker.advancedChip(UiTheme::System), Qt::LeftButton);
        QVERIFY(picker.advancedRow()->isVisible());
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::System});
        // The chosen theme again repeats the choice; clicking never unchecks it.
        QTest::mouseClick(picker.advancedChip(UiTheme::System), Qt::LeftButton);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(chosen, (QList<UiTheme> {UiTheme::Dark, UiTheme::System, UiTheme::System}));
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::System});
        QCOMPARE(store.theme(), UiTheme::Light); // the picker itself changes nothing

        QTest::mouseClick(picker.advancedToggle(), Qt::LeftButton);
        QVERIFY(!picker.advancedRow()->isVisible());
        // A selection set from code opens the row again although the user has just closed it,
        // because Stone is one of the chips.
        picker.setSelection(UiTheme::Stone);
        QVERIFY(picker.advancedRow()->isVisible());
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::Stone});
    }

    void railPickerChecksAndPersists()
    {
        AppearanceStore store;
        UiThemeRailPicker picker(true, store);
        store.apply(UiTheme::System);
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::System});
        store.apply(UiTheme::Slate);
        // The checked action and the button's text differ on purpose for Slate: Medium is checked,
        // but the text still names Slate.
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::Medium});
        QCOMPARE(picker.menuButton()->text(), u"settings.appearance.preset.slate"_s);
        QCOMPARE(picker.accessibleName(), u"settings.appearance.title"_s);
        QCOMPARE(picker.toolTip(), u"settings.appearance.hint"_s);

        // Before the configuration is attached the look changes and nothing is written.
        picker.action(UiTheme::Paper)->trigger();
        QCOMPARE(store.theme(), UiTheme::Paper);
        QVERIFY(store.palette() == AppearancePalette::paper());
        // A new ConfigStore shows what was stored, not what the AppearanceStore holds: the store
        // says Paper here while the configuration still says Light.
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::Light);

        ConfigStore config;
        // From here on a triggered action also reaches the configuration, which the next check
        // reads through another new ConfigStore.
        store.attach(config);
        picker.action(UiTheme::Dark)->trigger();
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::Dark);
        QCOMPARE(checkedThemes(picker), QList<UiTheme> {UiTheme::Dark});
        QCOMPARE(picker.menuButton()->text(), u"settings.appearance.preset.dark"_s);
    }

    void fullRailPickerKeepsItsLabelReadable()
    {
        AppearanceStore store;
        UiThemeRailPicker picker(false, store);
        picker.show();
        const AppearancePalette palette = store.palette();
        // One label colour has to reach a contrast of 3 on both the page and the panel fill.
        const QColor label = picker.labelColor();
        for (const QColor &surface : {palette.page, palette.panelFill})
            QVERIFY(MindColorContrast::contrastRatio(label, surface) >= 3);
        QCOMPARE(picker.backgroundColor(), palette.insetFill);
        QVERIFY(!picker.grab().isNull());
    }

private:
    // The path leads to no tables. A member rather than a local, because the shared pointer needs
    // it throughout all the tests.
    AppLanguageStore m_keysOnly {u"/nonexistent"_s, QStringList {u"en"_s}};
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_MAIN(TestAppearanceWidgets)
#include "tst_appearancewidgets.moc"
