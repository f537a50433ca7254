/*
 * Checks the menu that offers the HUD's commands on Alt+1 to Alt+9. The first test fills a bare
 * menu and triggers one item per row, with a target that notes which command arrived. The second
 * installs the main menu bar in a window and makes sure that the HUD menu appears once and that no
 * two items share a key.
 */
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/menus/HudShortcutCommands.h"
#include "app/menus/MainMenuBuilder.h"
#include "app/menus/SectionShortcutMap.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;

namespace {

using murmela::test::t;

// Records which command ran.
class RecordingTarget final : public HudShortcutTarget
{
public:
    // A list and not a single value, so a command that ran twice or a wrong one beside the right
    // one can be seen.
    QStringList ran;

    void hudShortcutVoiceNote() override { ran.append(QStringLiteral("voiceNote")); }
    void hudShortcutScratchpad() override { ran.append(QStringLiteral("scratchpad")); }
    void hudShortcutOpenNotes() override { ran.append(QStringLiteral("notes")); }
    void hudShortcutOpenMind() override { ran.append(QStringLiteral("mind")); }
    void hudShortcutPasteLast() override { ran.append(QStringLiteral("pasteLast")); }
    void hudShortcutClipboard() override { ran.append(QStringLiteral("clipboard")); }
    void hudShortcutToggleAutoPolish() override { ran.append(QStringLiteral("autoPolish")); }
    void hudShortcutStyleSettings() override { ran.append(QStringLiteral("style")); }
    void hudShortcutSettings() override { ran.append(QStringLiteral("settings")); }
};

} // namespace

class TestHudShortcutCommands : public QObject
{
    Q_OBJECT

private:
    // Shared by all cases of the class and made before the first of them, so the application
    // objects find a temporary home.
    test::TempHome m_home;

private Q_SLOTS:
    void nineCommandsOnAltDigits_data()
    {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("command");
        // The order is part of the test: a row's position gives its digit and its place in the
        // menu.
        const std::tuple<const char *, const char *> rows[] = {{"hud.hover.voiceNote", "voiceNote"},
            {"hud.hover.scratchpad", "scratchpad"}, {"hud.hover.openNotes", "notes"}, {"hud.hover.mind", "mind"},
            {"hud.hover.pasteLast", "pasteLast"}, {"hud.hover.clipboard", "clipboard"},
            {"hud.autoPolish", "autoPolish"}, {"hud.configureStyle", "style"}, {"hud.hover.openSettings", "settings"}};
        // Counts from 1 to match the keys, while the menu counts from 0: "pasteLast" is the fifth
        // row, has Alt+5 and sits at index 4.
        int digit = 1;
        for (const auto &[key, command] : rows) {
            QTest::newRow(command) << digit << QString::fromLatin1(key) << QString::fromLatin1(command);
            ++digit;
        }
    }

    void nineCommandsOnAltDigits()
    {
        QFETCH(int, digit);
        QFETCH(QString, titleKey);
        QFETCH(QString, command);
        QMenu menu;
        RecordingTarget target;
        HudShortcutCommands::fill(menu, target);
        // Rules out separators and extra entries, and keeps the index below within range.
        QCOMPARE(menu.actions().size(), 9);
        QAction *item = menu.actions().at(digit - 1);
        QCOMPARE(item->text(), t(titleKey));
        // Qt's digit keys follow one another, so Key_0 + 3 is Key_3.
        QCOMPARE(item->shortcut(), QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + digit)));
        QCOMPARE(item->shortcut(), hudCommandKey(digit));
        item->trigger();
        // Waits, as the command may run only after trigger() has returned. Comparing the whole
        // list also refuses a second entry.
        QTRY_COMPARE(target.ran, QStringList {command});
    }

    void everyWindowBarCarriesTheMenuOnceWithoutClashingKeys()
    {
        AppDelegate app({});
        QWidget window;
        MainMenuBuilder::install(window, app);
        // The second call must replace the HUD menu of the first; two copies would raise the count
        // below and repeat their keys.
        MainMenuBuilder::install(window, app); // renewed, not doubled
        QMenuBar *bar = MainMenuBuilder::installedBar(window);
        // The loop below follows this pointer, so a missing bar has to end the test here.
        QVERIFY(bar);
        QStringList keys;
        int hudMenus = 0;
        for (QAction *top : bar->actions()) {
            // A bar entry may be a plain action without a menu, and then there are no items to
            // look at.
            if (!top->menu())
                continue;
            if (top->text() == t(u"hud.a11y.shortcutsMenu"))
                ++hudMenus;
            // Looks at the items directly in each menu; those of nested submenus are not
            // collected.
            for (QAction *item : top->menu()->actions())
                for (const QKeySequence &key : item->shortcuts())
                    keys.append(key.toString(QKeySequence::PortableText));
        }
        QCOMPARE(hudMenus, 1);
        // removeDuplicates() returns how many entries it took out, so 0 means that each key occurs
        // once.
        QVERIFY2(keys.removeDuplicates() == 0, qPrintable(keys.join(u' ')));
    }
};

MURMELA_TEST_MAIN(TestHudShortcutCommands)
#include "tst_hudshortcutcommands.moc"
