#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "SettingsRig.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "settings/ui/SettingsWindowView.h"
#include "support/AccessibleControls.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The view on `tab` in `window`, shown and active as the settings window is; none when the
// window does not become active.
SettingsWindowView *shownIn(QWidget &window, const test::SettingsRig &rig, SettingsTab tab)
{
    auto *view = new SettingsWindowView(rig.context(), tab);
    (new QVBoxLayout(&window))->addWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window) ? view : nullptr;
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sidebar lists every tab in its order, signed in or not; the help button follows the tab.
    void tabsAndTheirHelp_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("slug");
        const char *rows[][3] = {{"general", "start", "overview"}, {"appearance", "start", "overview"},
            {"shortcuts", "start", "first-dictation"}, {"style", "dictation", "writing-styles"},
            {"dictionary", "hub", "dictionary-snippets"}, {"snippets", "hub", "dictionary-snippets"},
            {"privacy", "dictation", "privacy-mode"}, {"notifications", "start", "overview"},
            {"account", "hub", "account"}, {"microphoneHUD", "dictation", "recording-hud"},
            {"advanced", "dictation", "cloud-vs-local"}};
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                                  << QString::fromLatin1(row[2]);
    }

    void tabsAndTheirHelp()
    {
        QFETCH(QString, tab);
        QFETCH(QString, category);
        QFETCH(QString, slug);
        test::SettingsRig rig;
        QStringList opened;
        SettingsServices services;
        services.openHelpArticle = [&opened](const QString &c, const QString &s) { opened.append(c + u'/' + s); };
        const SettingsTab chosen = *fromRaw<SettingsTab>(tab);
        SettingsWindowView view(rig.context({}, services), chosen);
        QCOMPARE(view.sidebar()->count(), 11);
        QCOMPARE(view.sidebar()->item(int(SettingsWindowView::allTabs().indexOf(chosen)))->text(),
            AppLanguageStore::shared().t(SettingsWindowView::titleKey(chosen)));
        QCOMPARE(view.sidebar()->currentRow(), int(SettingsWindowView::allTabs().indexOf(chosen)));
        QCOMPARE(view.currentTab()->objectName(), QStringLiteral("settingsTab-") + tab);
        view.helpButton()->click();
        QCOMPARE(opened, QStringList {category + u'/' + slug});
    }

    // Picking another tab drops the shown one and builds the new one from the stores.
    void pickingATabBuildsItAnew()
    {
        test::SettingsRig rig;
        SettingsWindowView view(rig.context(), SettingsTab::General);
        QPointer<QWidget> general = view.currentTab();
        QSignalSpy built(&view, &SettingsWindowView::tabBuilt);
        view.sidebar()->setCurrentRow(int(SettingsWindowView::allTabs().indexOf(SettingsTab::Advanced)));
        QCOMPARE(view.selection(), SettingsTab::Advanced);
        QCOMPARE(built.size(), 1);
        QTRY_VERIFY(!general);
        view.select(SettingsTab::General);
        QVERIFY(view.currentTab() && view.currentTab() != general);
        QVERIFY(!fromRaw<SettingsTab>(u"General"));
    }

    // Every page fits a window on a 1024 x 600 screen: its least height leaves room for the
    // window's title, menu and section bars (the pages scroll).
    void everyPageFitsASmallScreen()
    {
        test::SettingsRig rig;
        for (const SettingsTab tab : SettingsWindowView::allTabs()) {
            SettingsWindowView view(rig.context(), tab);
            view.show();
            QCoreApplication::processEvents();
            const QSize least = view.minimumSize().expandedTo(view.layout()->totalMinimumSize());
            // 600 less the desktop's panel, the window's title and the menu and section bars.
            QVERIFY2(least.height() <= 440 && least.width() <= 1000,
                qPrintable(toRaw(tab) + QStringLiteral(": %1 x %2").arg(least.width()).arg(least.height())));
        }
    }

    // A screen reader's select action on a sidebar row shows that page, as a click does.
    void theSidebarsAccessibleSelectShowsThePage()
    {
        test::SettingsRig rig;
        SettingsWindowView view(rig.context(), SettingsTab::General);
        view.show();
        const int row = int(SettingsWindowView::allTabs().indexOf(SettingsTab::Advanced));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view.sidebar());
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface *cell = list->tableInterface()->cellAt(row, 0);
        QVERIFY(cell && cell->actionInterface());
        QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(view.selection(), SettingsTab::Advanced);
        QCOMPARE(view.currentTab()->objectName(), QStringLiteral("settingsTab-") + toRaw(SettingsTab::Advanced));
    }

    // Every control a click reaches on every page has a name a screen reader can say.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("tab");
        for (const SettingsTab tab : SettingsWindowView::allTabs())
            QTest::newRow(qPrintable(toRaw(tab))) << toRaw(tab);
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, tab);
        const SettingsTab chosen = *fromRaw<SettingsTab>(tab);
        test::SettingsRig rig;
        rig.signIn();
        SettingsWindowView view(rig.context(), chosen);
        view.resize(1000, 700);
        view.show();
        test::settle();
        const QStringList unnamed = test::unnamedControls(QAccessible::queryAccessibleInterface(view.currentTab()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; ")));
    }

    // The sidebar's symbols are inked anew when the scheme changes while the window is open.
    void theSidebarIconsFollowALiveSchemeChange()
    {
        test::SettingsRig rig;
        SettingsWindowView view(rig.context(), SettingsTab::General);
        view.show();
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            dark.setColor(group, QPalette::Text, QColor(240, 240, 240));
            dark.setColor(group, QPalette::Base, QColor(20, 20, 20));
            dark.setColor(group, QPalette::Window, QColor(30, 30, 30));
        }
        // The ink of the most opaque pixel of an unselected row's symbol (Shortcuts, bundled).
        const auto ink = [&view] {
            const QImage image = view.sidebar()->item(2)->icon().pixmap(16).toImage();
            QColor best(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > best.alpha())
                        best = image.pixelColor(x, y);
            return best;
        };
        QVERIFY(ink().alpha() > 0);
        QVERIFY(ink().lightness() < 128);
        QApplication::setPalette(dark);

        QTRY_VERIFY2(ink().lightness() > 200, qPrintable(ink().name()));
        QApplication::setPalette(before);
        QTRY_VERIFY(ink().lightness() < 128);
    }

    // The Microphone & HUD tab hands each of its calls to the settings action of that name.
    void theHudTabCallsTheSettingsActions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("calls");
        const QString config = QStringLiteral("config");
        QTest::newRow("switch") << "showRecordingHUD" << QStringList {QStringLiteral("show off")};
        QTest::newRow("nudge") << "nudge.arrow.up" << QStringList {QStringLiteral("nudge 0,-16"), config};
        QTest::newRow("reset") << "resetPosition" << QStringList {QStringLiteral("reset"), config};
        QTest::newRow("reveal") << "showOnScreen" << QStringList {QStringLiteral("reveal")};
        QTest::newRow("preset") << "anchorPreset" << QStringList {config, QStringLiteral("preset custom")};
    }

    void theHudTabCallsTheSettingsActions()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, calls);
        QStringList made;
        SettingsActions actions;
        actions.onHudConfigChange = [&made](const HudConfig &) { made.append(QStringLiteral("config")); };
        actions.onHudAnchorPresetChange
            = [&made](HudAnchorPreset preset) { made.append(QStringLiteral("preset ") + toRaw(preset)); };
        actions.onHudResetPosition = [&made] { made.append(QStringLiteral("reset")); };
        actions.onHudRevealForPositioning = [&made] { made.append(QStringLiteral("reveal")); };
        actions.onHudNudgePosition
            = [&made](double dx, double dy) { made.append(QStringLiteral("nudge %1,%2").arg(dx).arg(dy)); };
        actions.onShowRecordingHUDChange
            = [&made](bool on) { made.append(on ? QStringLiteral("show on") : QStringLiteral("show off")); };
        test::SettingsRig rig;
        SettingsWindowView view(rig.context(std::move(actions)), SettingsTab::MicrophoneHUD);
        if (auto *picker = view.currentTab()->findChild<QComboBox *>(control)) {
            picker->setCurrentIndex(picker->findData(QStringLiteral("custom")));
            Q_EMIT picker->activated(picker->currentIndex());
        } else {
            auto *button = view.currentTab()->findChild<QAbstractButton *>(control);
            QVERIFY(button);
            button->click();
        }
        QCOMPARE(made, calls);
    }

    // The page switched while the accent colour's dialog is open (a screen reader's select on the
    // sidebar) takes the HUD tab away under the dialog: the dialog goes, the window stays whole.
    void switchingThePageWhileTheAccentDialogIsOpen()
    {
        test::SettingsRig rig;
        SettingsWindowView view(rig.context(), SettingsTab::MicrophoneHUD);
        auto *accent = view.currentTab()->findChild<QAbstractButton *>(QStringLiteral("accentColor"));
        QVERIFY(accent);
        const auto openDialog = [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QColorDialog *>(widget); dialog && dialog->isVisible())
                    return dialog;
            return static_cast<QColorDialog *>(nullptr);
        };
        bool switched = false;
        bool closed = false;
        QTimer::singleShot(0, &view, [&] {
            QVERIFY(openDialog());
            view.select(SettingsTab::General);
            // What the dialog's own event loop does with the old tab before the user answers.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            switched = true;
            QTimer::singleShot(0, &view, [&] {
                if (QColorDialog *dialog = openDialog())
                    dialog->reject();
                closed = true;
            });
        });
        accent->click();
        QTRY_VERIFY(switched && closed);
        QCOMPARE(view.selection(), SettingsTab::General);
        QVERIFY(!openDialog());
    }

    // Escape and Ctrl+W close the window as they close a dialog, unless a recorder is recording
    // (the key is then the recording's).
    void closingKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << true;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << false << true;
        QTest::newRow("Escape while recording") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << false;
    }

    void closingKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, recording);
        QFETCH(bool, closes);
        test::SettingsRig rig;
        QWidget window;
        SettingsWindowView *view = shownIn(window, rig, SettingsTab::Shortcuts);
        QVERIFY(view);
        QWidget *target = view->sidebar();
        if (recording) {
            auto *recorder = view->currentTab()->findChild<HotkeyRecorderView *>();
            QVERIFY(recorder);
            recorder->chip()->click();
            QVERIFY(recorder->isRecording());
            target = recorder;
        }
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window.isVisible(), !closes);
    }

    // Return presses the focused control, as Space does.
    void returnPressesTheFocusedControl()
    {
        test::SettingsRig rig;
        QWidget window;
        SettingsWindowView *view = shownIn(window, rig, SettingsTab::General);
        QVERIFY(view);
        auto *toggle = view->currentTab()->findChild<QCheckBox *>();
        QVERIFY(toggle);
        const bool before = toggle->isChecked();
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Return);
        QTRY_COMPARE(toggle->isChecked(), !before);
        QVERIFY(window.isVisible());
    }
};

MURMELA_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
