/*
 * Builds the main menu, the tray's menu and the section windows, and checks their titles, their
 * keys and what the items do. The tests take one of two routes: a whole AppDelegate with its
 * windows, or a NavigationOrchestrator with OneWindowHost, which records whether a section was
 * raised or opened. Menu commands arrive as notifications on a later turn, so the tests count them
 * with an observer and let the event loop run before they compare. The helpers at the top walk a
 * menu to find an item by its key or to report a key that occurs twice.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/menus/MainMenuBuilder.h"
#include "app/menus/MindCommands.h"
#include "app/menus/NotesCommands.h"
#include "app/menus/SectionShortcutMap.h"
#include "app/menus/ShortcutOwners.h"
#include "app/menus/StatusMenuBuilder.h"
#include "app/shell/TopNavBar.h"
#include "account/TeamNotesDraftController.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/NavigationHost.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "meetings/window/MeetingsWindowModel.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/window/NotesView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "MenuWalk.h"
#include "support/TestCoro.h"
#include "../foundation/navigation/ScriptedCoordinator.h"
#include "../notes/NotesTestSupport.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using murmela::AppDelegate;
namespace MainMenuBuilder = murmela::MainMenuBuilder;
using murmela::NavigationSection;
using murmela::WindowSlot;
using namespace murmela::test;

// smallWindowsAreDialogs_data() has a column of this type, and QTest keeps the values of its
// columns by metatype.
Q_DECLARE_METATYPE(murmela::WindowSlot)

namespace {

using murmela::test::t;

// Null when no item has the title, and also when the item opens no menu. Callers that use the
// result at once need a title that is in the bar.
QMenu *topMenu(const QMenuBar &bar, const QString &title)
{
    QAction *opener = item(bar, title);
    return opener ? opener->menu() : nullptr;
}

// Every key bound in `menu`, with the items that carry it; a key on two items is a fault.
QStringList keysBoundTwice(const QWidget &menu, QMap<QString, QString> bound = {})
{
    // `bound` is a copy, so a caller can pass in keys held elsewhere, as noKeyIsBoundTwice() does
    // with the HUD's, and its own map stays as it was.
    QStringList faults;
    walk(menu, [&](QAction *action, const QString &path) {
        for (const QKeySequence &key : action->shortcuts()) {
            // The portable form does not change with the language, so it can serve as the map's
            // key and matches the form in which the HUD's keys are passed in.
            const QString text = key.toString(QKeySequence::PortableText);
            // The first holder stays in the map. A key on the items A, B and C therefore gives two
            // faults, one naming A and B, the other A and C.
            if (bound.contains(text))
                faults.append(text + QStringLiteral(": ") + bound.value(text) + QStringLiteral(" and ") + path);
            else
                bound.insert(text, path);
        }
    });
    return faults;
}

// The section windows as the orchestrator sees them: the notes section's window is open.
class OneWindowHost final : public murmela::NavigationHost
{
public:
    // Host and orchestrator need each other: the orchestrator is built first and passed in here,
    // then gets the host through setHost(). Only a reference is kept, so the orchestrator must
    // outlive any call to openSection().
    explicit OneWindowHost(murmela::NavigationOrchestrator &orchestrator)
        : m_orchestrator(orchestrator)
    {
    }

    // While `open` is empty the comparison is false for every section, so no window counts as
    // visible. That is the state the two dispatch tests use, where a navigation that is taken must
    // end in `opened`.
    bool isSectionWindowVisible(NavigationSection section) const override { return section == open; }
    void raiseSectionWindow(NavigationSection section) override { raised.append(section); }
    // Opening also makes the section the active one, which the orchestrator learns from here;
    // raising only records the call.
    void openSection(NavigationSection section) override
    {
        m_orchestrator.setActiveSection(section);
        opened.append(section);
    }

    std::optional<NavigationSection> open;
    QList<NavigationSection> raised;
    QList<NavigationSection> opened;

private:
    murmela::NavigationOrchestrator &m_orchestrator;
};

// A text field as X11's key bindings make it: it claims Ctrl+K and deletes to the end of the line.
class LineCuttingField final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // Before it runs a shortcut, Qt asks the focused widget with a ShortcutOverride event.
    // Accepting it claims the key for the widget: the shortcut is passed over and an ordinary key
    // press follows. A menu that wants Ctrl+K has to win against exactly this.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && isCut(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    // Keeps only what is left of the cursor, so a key press that got this far is visible in the
    // text afterwards.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (isCut(event))
            setText(text().left(cursorPosition()));
        else
            QLineEdit::keyPressEvent(event);
    }

private:
    // The modifiers are compared for equality, not tested as a bit, so Ctrl+Shift+K is not a cut.
    static bool isCut(const QKeyEvent *event)
    {
        return event->key() == Qt::Key_K && event->modifiers() == Qt::ControlModifier;
    }
};

// Compares the first shortcut of each action only, where keysBoundTwice() looks at the whole list.
// With several matches the last one walked is returned, with none the result is null, which
// several tests use to show that a key is free.
QAction *itemWithKey(const QWidget &menu, const QKeySequence &key)
{
    QAction *found = nullptr;
    walk(menu, [&](QAction *action, const QString &) {
        if (action->shortcut() == key)
            found = action;
    });
    return found;
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the test functions share one home and do not each start
    // with an empty one.
    TempHome m_home;

private Q_SLOTS:
    void eightMenusInOrder()
    {
        // The application is constructed but not launched, here and in the other tests of this
        // class: the menus and windows can be built without the launch steps.
        AppDelegate app({});
        const auto bar = MainMenuBuilder::build(app);
        QCOMPARE(titles(*bar),
            (QStringList {QApplication::applicationDisplayName(), t(u"menu.edit"), t(u"menu.navigate.title"),
                t(u"notes.title"), t(u"mind.title"), t(u"meetings.title"), t(u"menu.window.title"),
                t(u"menu.help.title")}));
        // Starting a meeting and the Mind commands: their keys (that they reach their windows from
        // every other one is keysWorkWithSeveralWindowsOpen()).
        QMenu *meetings = topMenu(*bar, t(u"meetings.title"));
        QCOMPARE(titles(*meetings), QStringList {t(u"meetings.start")});
        QCOMPARE(meetings->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        QMenu *mind = topMenu(*bar, t(u"mind.title"));
        QCOMPARE(titles(*mind), (QStringList {t(u"mind.newNotebook"), t(u"mind.addSources.button")}));
        QCOMPARE(mind->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
        QCOMPARE(mind->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
        QMenu *notes = topMenu(*bar, t(u"notes.title"));
        QCOMPARE(titles(*notes),
            (QStringList {t(u"notes.newNote"), t(u"notes.search"), QStringLiteral("-"), t(u"notes.inspector.title"),
                QStringLiteral("-"), t(u"notes.commandPalette.title")}));
        // One key for each position, counting the separators: 2 and 4 are separators and have the
        // empty sequence. The list must stay as long as the list of titles above, since the loop
        // below runs over its size.
        const QList<QKeySequence> keys {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(),
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), QKeySequence(), QKeySequence(Qt::CTRL | Qt::Key_K)};
        for (int index = 0; index < keys.size(); ++index) {
            QCOMPARE(notes->actions().at(index)->shortcut(), keys.at(index));
            // A separator is an enabled action too, so it passes this check like the real items.
            QVERIFY(notes->actions().at(index)->isEnabled());
        }
        // Plain Ctrl+N and Ctrl+F are left to the windows.
        QVERIFY(!itemWithKey(*bar, QKeySequence(Qt::CTRL | Qt::Key_N)));
        QVERIFY(!itemWithKey(*bar, QKeySequence(Qt::CTRL | Qt::Key_F)));
        // Without an update prompt the about item is followed by a separator.
        const QStringList application = titles(*topMenu(*bar, QApplication::applicationDisplayName()));
        QCOMPARE(application,
            (QStringList {t(u"app.about"), QStringLiteral("-"), t(u"app.settings"), QStringLiteral("-"), t(u"app.hide"),
                t(u"app.quit")}));
        QCOMPARE(titles(*topMenu(*bar, t(u"menu.help.title"))),
            (QStringList {t(u"menu.helpBrowseAll"), QStringLiteral("-"), t(u"menu.helpFirstDictation"),
                t(u"menu.helpFirstNotebook"), t(u"menu.helpSyncOutbox")}));
    }

    void sectionKeysAndRecentActivity_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("dashboard") << t(u"menu.mainSettings") << QKeySequence(Qt::CTRL | Qt::Key_1);
        QTest::newRow("dictionary") << t(u"app.dictionary") << QKeySequence(Qt::CTRL | Qt::Key_2);
        QTest::newRow("snippets") << t(u"app.snippets") << QKeySequence(Qt::CTRL | Qt::Key_3);
        QTest::newRow("recent activity") << t(u"app.recentActivity") << QKeySequence(Qt::CTRL | Qt::Key_4);
        QTest::newRow("notes") << t(u"nav.rail.notes") << QKeySequence(Qt::CTRL | Qt::Key_5);
        QTest::newRow("self") << t(u"nav.rail.self") << QKeySequence(Qt::CTRL | Qt::Key_6);
        QTest::newRow("compose") << t(u"menu.compose") << QKeySequence(Qt::CTRL | Qt::Key_7);
        QTest::newRow("graph") << t(u"menu.graph") << QKeySequence(Qt::CTRL | Qt::Key_8);
        QTest::newRow("meetings") << t(u"nav.rail.meetings") << QKeySequence(Qt::CTRL | Qt::Key_9);
        QTest::newRow("voice") << t(u"nav.rail.voice") << QKeySequence(Qt::CTRL | Qt::Key_0);
        // There are eleven sections and ten digits. 1 to 9 and then 0 go to the first ten rows,
        // and this last one expects an item without a key.
        QTest::newRow("mind") << t(u"nav.rail.mind") << QKeySequence();
    }

    void sectionKeysAndRecentActivity()
    {
        QFETCH(QString, title);
        AppDelegate app({});
        const auto bar = MainMenuBuilder::build(app);
        QAction *found = item(*topMenu(*bar, t(u"menu.navigate.title")), title);
        QVERIFY2(found, qPrintable(title));
        // QTEST fetches the expected value from the row's "key" column itself, which is why only
        // the title is fetched above.
        QTEST(found->shortcut(), "key");
    }

    void noKeyIsBoundTwice()
    {
        AppDelegate app({});
        // The main menu, with the HUD commands that share its menu bar.
        const auto bar = MainMenuBuilder::build(app);
        // The HUD's keys go in as already bound, each with a name that a fault can show next to
        // the path of the menu item.
        QMap<QString, QString> hud;
        for (int digit = 1; digit <= 9; ++digit)
            hud.insert(murmela::hudCommandKey(digit).toString(QKeySequence::PortableText),
                QStringLiteral("HUD command %1").arg(digit));
        // This also shows that the nine keys differ: two digits with the same key would share one
        // entry and leave eight.
        QCOMPARE(hud.size(), 9);
        const QStringList mainFaults = keysBoundTwice(*bar, hud);
        QVERIFY2(mainFaults.isEmpty(), qPrintable(mainFaults.join(u'\n')));
        // The tray's menu, and the navigation bar's more menu.
        const auto status = murmela::StatusMenuBuilder::build(app);
        // Without a starting map, this menu and the next are checked only within themselves. A key
        // they share with the main menu is no fault here.
        const QStringList statusFaults = keysBoundTwice(*status);
        QVERIFY2(statusFaults.isEmpty(), qPrintable(statusFaults.join(u'\n')));
        QWidget *window = app.windows().open(WindowSlot::Notes);
        const auto *nav = window->findChild<murmela::TopNavBar *>();
        QVERIFY(nav);
        QVERIFY(keysBoundTwice(*nav->moreMenu()).isEmpty());
        window->close();
    }

    // A key beside a menu entry does that entry's action everywhere: no capture of the whole
    // desktop (the voice slots, the notes keys, the tap shortcuts) takes it first.
    void noMenuKeyIsACapturesKey()
    {
        AppDelegate app({});
        // The captures are taken from the configuration and the entries below from the menus as
        // built, so a change on either side can make this test fail.
        const QList<murmela::HeldKey> captures = murmela::ShortcutOwners::captures(app.configStore().config());
        QWidget window;
        MainMenuBuilder::install(window, app);
        QList<murmela::HeldKey> entries = murmela::ShortcutOwners::menuEntries(*MainMenuBuilder::installedBar(window));
        entries += murmela::ShortcutOwners::menuEntries(*murmela::StatusMenuBuilder::build(app));
        // Without this the test could pass on nothing: if no entries were collected, the loop
        // below would find no faults.
        QVERIFY(entries.size() > 20);
        QStringList faults;
        for (const murmela::HeldKey &entry : entries) {
            // ownerOf() returns the name of the capture that holds the binding, or nothing when
            // the key is free.
            if (const auto capture = murmela::ShortcutOwners::ownerOf(captures, entry.binding))
                faults.append(entry.binding.displayName() + QStringLiteral(": ") + entry.action
                    + QStringLiteral(" and ") + *capture);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The key settings (the dictation hotkey, a transform's shortcut) refuse a key another action
    // holds, naming that action, and take a free key or the one they have.
    void keySettingsRefuseAKeyAnotherActionHolds_data()
    {
        QTest::addColumn<bool>("transform");
        QTest::addColumn<int>("keyCode"); // -1: the function key
        QTest::addColumn<qulonglong>("modifiers");
        QTest::addColumn<QString>("owner"); // empty: taken
        using namespace murmela::HotkeyModifier;
        const QString slot3 = t(u"notes.voiceDestinations") + QStringLiteral(" 3");
        const QString hudNotes = t(u"hud.a11y.shortcutsMenu") + QStringLiteral(" › ") + t(u"hud.hover.openNotes");
        // The four keys in the loop are tried for both settings, which makes eight rows; the two
        // rows after it use the function key.
        for (const bool transform : {false, true}) {
            const char *setting = transform ? "transform" : "hotkey";
            QTest::addRow("%s: a voice slot", setting) << transform << 20 << qulonglong(Control | Option) << slot3;
            QTest::addRow("%s: a HUD menu entry", setting) << transform << 20 << qulonglong(Option) << hudNotes;
            QTest::addRow("%s: the clipboard library", setting)
                << transform << 9 << qulonglong(Control | Option | Shift) << t(u"hud.hover.clipboard");
            QTest::addRow("%s: a free key", setting)
                << transform << 2 << qulonglong(Control | Option | Shift) << QString();
        }
        // The same key has opposite results in these two rows. The dictation hotkey's own recorder
        // accepts the key it already has, while a transform is refused it, because there it
        // belongs to dictation.
        QTest::newRow("hotkey: its own key") << false << -1 << qulonglong(0) << QString();
        QTest::newRow("transform: the dictation hotkey")
            << true << -1 << qulonglong(0) << t(u"settings.shortcuts.dictation");
    }

    void keySettingsRefuseAKeyAnotherActionHolds()
    {
        QFETCH(bool, transform);
        QFETCH(int, keyCode);
        QFETCH(qulonglong, modifiers);
        QFETCH(QString, owner);
        AppDelegate app({});
        QWidget *window = nullptr;
        murmela::HotkeyRecorderView *recorder = nullptr;
        // The transform's recorder is part of the editor, so a transform is added to the model
        // first and the test waits until the editor for it has appeared.
        if (transform) {
            app.showSettings(murmela::SettingsTab::Style);
            window = app.windows().window(WindowSlot::Settings);
            QVERIFY(window);
            auto *section = window->findChild<murmela::CustomTransformsSettingsSection *>();
            QVERIFY(section);
            section->model()->add();
            QTRY_VERIFY(section->editor());
            recorder = section->editor()->recorder();
        } else {
            // The dictation hotkey's recorder: the first of the Shortcuts tab.
            app.showSettings(murmela::SettingsTab::Shortcuts);
            window = app.windows().window(WindowSlot::Settings);
            QVERIFY(window);
            recorder = window->findChild<murmela::HotkeyRecorderView *>();
        }
        // The recorder is checked first, so a missing one fails the test here and is not
        // dereferenced.
        QVERIFY(recorder && recorder->validator());
        // A negative code stands for the function key and leaves the row's modifiers unused. Other
        // rows make a chord, with the trigger of the setting under test: a transform's key is
        // tapped, the dictation hotkey is held.
        const murmela::HotkeyBinding candidate = keyCode < 0
            ? murmela::HotkeyBinding::fromLegacy(murmela::HotkeyMode::Fn)
            : murmela::HotkeyBinding {murmela::HotkeyHoldKind::Chord, quint16(keyCode), modifiers,
                transform ? murmela::HotkeyTrigger::Tap : murmela::HotkeyTrigger::Hold};
        // The validator is called directly, with no key pressed. An empty result means the key is
        // accepted, otherwise it holds the text of the refusal.
        const std::optional<QString> refusal = recorder->validator()(candidate);
        // Among the six hotkeys of the Shortcuts tab, the one holding the key is named by its keys.
        const bool oneOfTheSix = !transform && owner == t(u"hud.hover.clipboard");
        if (owner.isEmpty())
            QCOMPARE(refusal, std::nullopt);
        else if (oneOfTheSix)
            QCOMPARE(refusal,
                murmela::AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.conflict"),
                    {murmela::AppConfig::defaultClipboardLibraryHotkey().displayName()}));
        else
            QCOMPARE(refusal, murmela::AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.heldBy"), {owner}));
        window->close();
    }

    // A Notes command brings the notes section forward and posts its command on a later turn,
    // and only when the section left let it go.
    void aNotesCommandPostsOnlyWhenTheNavigationWasTaken_data()
    {
        // The number is an index into the `answers` array of the test: 0 proceeds, 1 is blocked
        // and 2 fails.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("posts");
        QTest::addRow("taken") << 0 << 1;
        QTest::addRow("blocked") << 1 << 0;
        QTest::addRow("failed") << 2 << 0;
    }
    void aNotesCommandPostsOnlyWhenTheNavigationWasTaken()
    {
        QFETCH(int, answer);
        murmela::DirtyStateRegistry registry;
        murmela::NavigationOrchestrator orchestrator(registry);
        OneWindowHost host(orchestrator);
        orchestrator.setHost(&host);
        murmela::test::ScriptedCoordinator recording(NavigationSection::Main);
        const murmela::NavigationPrepareResult answers[] = {murmela::NavigationPrepareResult::proceed(),
            murmela::NavigationPrepareResult::blocked(murmela::NavigationBlockReason::SaveInProgress),
            murmela::NavigationPrepareResult::failed(QStringLiteral("no"))};
        recording.answer = answers[answer];
        registry.registerCoordinator(&recording);
        // The scripted coordinator answers for Main, so Main has to be the active section: it is
        // the one being left when the command asks for Notes.
        orchestrator.setActiveSection(NavigationSection::Main);
        int posted = 0;
        // Declared after the counter, so it is destroyed first, while the integer that the lambda
        // refers to still exists.
        QObject observer;
        murmela::NotificationCenter::shared().observe(QString::fromLatin1(murmela::NotesCommands::kCommandPalette),
            &observer, [&posted](const QVariantMap &userInfo) {
                // The command must come without an object. A failed check returns from the lambda
                // only, so such a post is also left out of the count.
                QVERIFY(userInfo.value(QStringLiteral("object")).isNull());
                ++posted;
            });
        murmela::NotesCommands::dispatch(QString::fromLatin1(murmela::NotesCommands::kCommandPalette), orchestrator);
        QCOMPARE(posted, 0);
        // When dispatch() returns, the section has already been opened, but the command has not
        // been posted. A refused navigation opens nothing.
        QCOMPARE(host.opened.size(), answer == 0 ? 1 : 0);
        // A fixed number of turns is run instead of polling. Two of the rows expect no post, and a
        // poll for zero would succeed at once, before a late post could show up.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QTEST(posted, "posts");
    }

    // A Mind command brings the Mind section forward and posts its command on a later turn,
    // also when the section left refused: the Mind window open then acts on it.
    void aMindCommandPostsWhateverTheNavigationDid_data()
    {
        // Only the number of opened sections differs between the rows; the post is expected in
        // each of them, so it has no column.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("opened");
        QTest::addRow("taken") << 0 << 1;
        QTest::addRow("blocked") << 1 << 0;
        QTest::addRow("failed") << 2 << 0;
    }

    void aMindCommandPostsWhateverTheNavigationDid()
    {
        QFETCH(int, answer);
        murmela::DirtyStateRegistry registry;
        murmela::NavigationOrchestrator orchestrator(registry);
        OneWindowHost host(orchestrator);
        orchestrator.setHost(&host);
        murmela::test::ScriptedCoordinator recording(NavigationSection::Main);
        const murmela::NavigationPrepareResult answers[] = {murmela::NavigationPrepareResult::proceed(),
            murmela::NavigationPrepareResult::blocked(murmela::NavigationBlockReason::SaveInProgress),
            murmela::NavigationPrepareResult::failed(QStringLiteral("no"))};
        recording.answer = answers[answer];
        registry.registerCoordinator(&recording);
        orchestrator.setActiveSection(NavigationSection::Main);
        int posted = 0;
        QObject observer;
        murmela::NotificationCenter::shared().observe(QString::fromLatin1(murmela::MindCommands::kAddSourcesCommand),
            &observer, [&posted](const QVariantMap &) { ++posted; });
        murmela::MindCommands::dispatch(murmela::MindCommands::kAddSourcesCommand, orchestrator);
        QCOMPARE(posted, 0);
        // QTEST fetches the column in the type of the value it is given, so the size is cast to
        // the int of the column.
        QTEST(int(host.opened.size()), "opened");
        // Polling is enough here, as the expected count is one for each answer and differs from
        // the zero checked above.
        QTRY_COMPARE(posted, 1);
    }

    // Every window carries the main menu: with three of them open, the meeting's and the Mind's
    // keys pressed in any one run their command once. Bound for the whole application in each
    // bar, the same key was ambiguous and did nothing at all.
    void keysWorkWithSeveralWindowsOpen_data()
    {
        // Only the letter is stored in the row; the test adds Ctrl and Shift when it presses the
        // key.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("command");
        QTest::newRow("start a meeting") << int(Qt::Key_R)
                                         << QString::fromLatin1(murmela::MeetingsWindowModel::kStartCommand);
        QTest::newRow("new notebook") << int(Qt::Key_M)
                                      << QString::fromLatin1(murmela::MindCommands::kNewNotebookCommand);
    }
    void keysWorkWithSeveralWindowsOpen()
    {
        QFETCH(int, key);
        QFETCH(QString, command);
        AppDelegate app({});
        std::vector<std::unique_ptr<QMainWindow>> windows;
        for (int i = 0; i < 3; ++i) {
            windows.push_back(std::make_unique<QMainWindow>());
            // setMenuBar() takes ownership of the bar, so the unique pointer has to release it.
            // The line edit gives each window a widget that can have the focus.
            windows.back()->setMenuBar(MainMenuBuilder::build(app).release());
            windows.back()->setCentralWidget(new QLineEdit);
            windows.back()->show();
        }
        int posted = 0;
        QObject observer;
        murmela::NotificationCenter::shared().observe(command, &observer, [&posted](const QVariantMap &) { ++posted; });
        // The keys are pressed in the second and the third window, so a command bound only in the
        // first bar would not pass. The counter runs on: it goes from 0 to 1 in the first round
        // and from 1 to 2 in the second.
        for (const int pressedIn : {1, 2}) {
            QMainWindow &window = *windows.at(pressedIn);
            window.activateWindow();
            // Window shortcuts are matched against the active window, so the key press has to wait
            // until the activation has taken effect.
            QVERIFY(QTest::qWaitForWindowActive(&window));
            window.centralWidget()->setFocus();
            const int before = posted;
            QTest::keyClick(window.centralWidget(), Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_COMPARE(posted, before + 1);
        }
    }

    // Ctrl+K typed in a text field opens the palette rather than cutting the line.
    void thePaletteKeyReachesTheMenuFromATextField()
    {
        murmela::DirtyStateRegistry registry;
        murmela::NavigationOrchestrator orchestrator(registry);
        OneWindowHost host(orchestrator);
        // Notes is both open and active here, so nothing has to be left and no coordinator is
        // needed.
        host.open = NavigationSection::Notes;
        orchestrator.setHost(&host);
        orchestrator.setActiveSection(NavigationSection::Notes);
        QWidget window;
        // The bar and the field are children of the same window, which brings the menu's Ctrl+K
        // within reach of keys typed in the field.
        auto *bar = new QMenuBar(&window);
        murmela::NotesCommands::append(*bar, orchestrator);
        auto *field = new LineCuttingField(QStringLiteral("keep all of this"), &window);
        // No layout places the two widgets, so the field is moved down by hand to keep it clear of
        // the bar.
        field->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        // With the cursor behind the first word, a cut would leave "keep". The full text at the
        // end therefore shows that the field did not get to act on the key.
        field->setCursorPosition(4);
        int posted = 0;
        QObject observer;
        murmela::NotificationCenter::shared().observe(QString::fromLatin1(murmela::NotesCommands::kCommandPalette),
            &observer, [&posted](const QVariantMap &) { ++posted; });
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(posted, 1);
        QCOMPARE(field->text(), QStringLiteral("keep all of this"));
    }

    // Ctrl+Shift+N while the notes window is open: the window is raised, not opened again, and
    // makes exactly one note.
    void newNoteWithTheNotesWindowOpenMakesOneNote()
    {
        // The fixture comes first because the view uses its database. Locals are destroyed in
        // reverse order, so the view goes first, then the host and the orchestrator, the two draft
        // controllers, the registry and at last the database.
        murmela::test::NotesFixture notesDb;
        murmela::DirtyStateRegistry registry;
        murmela::NotesDraftController drafts(std::chrono::hours(1), registry);
        murmela::TeamNotesDraftController teamDrafts(std::chrono::hours(1), registry);
        murmela::NavigationOrchestrator orchestrator(registry);
        OneWindowHost host(orchestrator);
        host.open = NavigationSection::Notes;
        orchestrator.setHost(&host);
        orchestrator.setActiveSection(NavigationSection::Notes);
        murmela::NotesView::Environment env;
        env.db = notesDb.db.get();
        env.drafts = &drafts;
        env.teamDrafts = &teamDrafts;
        // The environment is filled with stubs: there is no server address, there are no smart
        // folders, and the delay before a search ends at once.
        env.storeServices.baseURL = [] { return std::optional<QString>(); };
        env.storeServices.tagSmartFolders = [] { return QList<murmela::NotesTagSmartFolder>(); };
        env.storeServices.refreshSyncStatus = [] {};
        env.storeServices.searchDelay = []() -> QCoro::Task<void> { co_return; };
        murmela::NotesView view(std::move(env));
        view.show();
        const auto settle = [] {
            // Work on notes moves between the database gate and the event loop. Each round waits
            // for an empty job to pass the gate and then runs the events that are pending; several
            // rounds allow for a step that queues the next one.
            for (int round = 0; round < 8; ++round) {
                runTask(murmela::MurmelaSQLiteGate::awaitSync([] {}));
                QCoreApplication::processEvents();
            }
        };
        // Lets the view finish its first load before the command comes, so that the two do not
        // overlap.
        settle();
        QMenuBar bar;
        murmela::NotesCommands::append(bar, orchestrator);
        QAction *newNote = itemWithKey(bar, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        QVERIFY(newNote);
        newNote->trigger();
        settle();
        QCOMPARE(view.store().notes().size(), 1);
        QVERIFY(view.store().selectedNoteID());
        // The new note is also the selected one, so the user can write in it straight away.
        QCOMPARE(view.store().selectedNoteID(), std::optional(view.store().notes().first().id));
        QVERIFY(host.opened.isEmpty());
        // Comparing the whole list checks the count as well: raising the window twice would fail.
        QCOMPARE(host.raised, QList<NavigationSection> {NavigationSection::Notes});
    }

    void windowsGetTheMenuBarAndTheWindowMenuNamesTheOpenOnes()
    {
        AppDelegate app({});
        QWidget *notes = app.windows().open(WindowSlot::Notes);
        QWidget *mind = app.windows().open(WindowSlot::Mind);
        // Without a title of its own the window has to be listed under its section's name, which
        // is the second entry expected below.
        mind->setWindowTitle(QString());
        QWidget *meetings = app.windows().open(WindowSlot::Meetings);
        // A window that exists but is hidden does not count as open, so Meetings is absent from
        // the expected list.
        meetings->hide();
        QMenuBar *bar = MainMenuBuilder::installedBar(*notes);
        QVERIFY(bar);
        QVERIFY(notes->findChild<murmela::TopNavBar *>());
        QMenu *windowMenu = topMenu(*bar, t(u"menu.window.title"));
        // The menu lists the windows when it is about to be shown. Emitting the signal by hand
        // does that without a popup on the screen.
        Q_EMIT windowMenu->aboutToShow();
        const QStringList shown = titles(*windowMenu);
        // The windows come after the last separator. For A, -, B, C the separator is at 1, so the
        // list is cut from 2 and leaves B and C. With no separator, -1 + 1 gives 0 and the whole
        // list would be compared.
        QCOMPARE(shown.mid(shown.lastIndexOf(QStringLiteral("-")) + 1),
            (QStringList {t(u"window.notes"), t(u"nav.rail.mind")}));
        notes->close();
        mind->close();
        meetings->close();
    }

    // The application's windows carry the menu bar; a small fixed window is a dialog here, with
    // neither a menu bar nor a button to maximise it.
    void smallWindowsAreDialogs_data()
    {
        QTest::addColumn<WindowSlot>("slot");
        // One column serves both checks, because the menu bar and the maximise button are expected
        // together or not at all.
        QTest::addColumn<bool>("application");
        QTest::newRow("notes") << WindowSlot::Notes << true;
        QTest::newRow("settings") << WindowSlot::Settings << true;
        QTest::newRow("recent activity") << WindowSlot::History << false;
        QTest::newRow("welcome") << WindowSlot::Onboarding << false;
        QTest::newRow("sign-in") << WindowSlot::Login << false;
    }

    void smallWindowsAreDialogs()
    {
        QFETCH(WindowSlot, slot);
        QFETCH(bool, application);
        AppDelegate app({});
        QWidget *window = app.windows().open(slot);
        QCOMPARE(MainMenuBuilder::installedBar(*window) != nullptr, application);
        QCOMPARE(bool(window->windowFlags() & Qt::WindowMaximizeButtonHint), application);
        window->close();
    }

    // The keys of this desktop: Delete deletes, Ctrl+H is left to the windows (Replace), and the
    // window items have the names Linux desktops give them.
    void theMenusUseTheKeysAndNamesOfThisDesktop()
    {
        AppDelegate app({});
        const auto bar = MainMenuBuilder::build(app);
        QCOMPARE(
            item(*topMenu(*bar, t(u"menu.edit")), t(u"menu.delete"))->shortcut(), QKeySequence(QKeySequence::Delete));
        QVERIFY(!itemWithKey(*bar, QKeySequence(Qt::CTRL | Qt::Key_H)));
        QVERIFY(!itemWithKey(*bar, QKeySequence(Qt::Key_Backspace)));
        const QStringList window = titles(*topMenu(*bar, t(u"menu.window.title")));
        // These two names are written out and not looked up with t(), so the wording itself is
        // checked, and the test needs the interface to be in English.
        QVERIFY(window.contains(u"Maximise"_qs));
        QVERIFY(window.contains(u"Show All Windows"_qs));
    }

    // About names the version, the on-device engine, its licences and where the data and the log are.
    void aboutSaysWhatRunsAndWhereTheDataIs()
    {
        AppDelegate app({});
        const auto bar = MainMenuBuilder::build(app);
        item(*topMenu(*bar, QApplication::applicationDisplayName()), t(u"app.about"))->trigger();
        // The item acts once the menu has closed.
        QPointer<QMessageBox> about;
        // The test has no pointer to the box that the item opens, so each poll goes through the
        // top-level windows again and takes a message box that is visible.
        const auto find = [&about] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                    about = box;
            }
            return bool(about);
        };
        QTRY_VERIFY(find());
        QVERIFY(about->text().contains(QApplication::applicationVersion()));
        const QString details = about->informativeText();
        QVERIFY2(details.contains(u"MIT"_qs), qPrintable(details));
        // The paths are escaped before the comparison because the text is HTML: a path with an
        // ampersand would not be found there in its plain form.
        QVERIFY2(details.contains(murmela::Paths::dataDir().toHtmlEscaped()), qPrintable(details));
        QVERIFY2(details.contains(murmela::Paths::logDir().toHtmlEscaped()), qPrintable(details));
        // The launch steps have not run in this test, so the text for an engine that is not loaded
        // is the one expected.
        QVERIFY(details.contains(t(u"about.engineNotLoaded")));
        about->close();
        // The QPointer becomes null when the box is deleted, so this waits until it is destroyed
        // and not merely hidden.
        QTRY_VERIFY(!about);
    }

    void aLanguageChangeRetitlesWindowsAndMenus()
    {
        AppDelegate app({});
        QWidget *notes = app.windows().open(WindowSlot::Notes);
        // The window is already open when the language changes, so its title has to change in
        // place.
        app.setUILanguage(murmela::AppLanguage::De);
        QCOMPARE(notes->windowTitle(), t(u"window.notes"));
        QCOMPARE(t(u"menu.edit"), QStringLiteral("Bearbeiten"));
        // The bar is looked up after the change and not kept from before, so the check holds
        // whether its items are renamed or the bar is replaced.
        QVERIFY(item(*MainMenuBuilder::installedBar(*notes), QStringLiteral("Bearbeiten")));
        // t() takes no language, so the language is shared by the tests. Going back to English
        // leaves it as the later ones expect.
        app.setUILanguage(murmela::AppLanguage::En);
        QCOMPARE(notes->windowTitle(), QStringLiteral("Notes"));
        notes->close();
    }

    void copyReachesTheFocusedField()
    {
        AppDelegate app({});
        QWidget *notes = app.windows().open(WindowSlot::Notes);
        auto *field = new QLineEdit(QStringLiteral("dictated text"), notes);
        // A child added to a window that is already visible stays hidden until it is shown, and a
        // hidden field cannot take the focus.
        field->show();
        QApplication::setActiveWindow(notes);
        field->setFocus();
        // Copy and Paste act on the focused widget, so the focus has to have arrived before an
        // item is triggered.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->selectAll();
        QMenu *edit = topMenu(*MainMenuBuilder::installedBar(*notes), t(u"menu.edit"));
        item(*edit, t(u"menu.copy"))->trigger();
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("dictated text"));
        field->deselect();
        // With the selection gone and the cursor at the end, the paste adds to the text; on the
        // selected text it would replace it. The clipboard gets a different text first, so the
        // result cannot come from the copy above.
        field->setCursorPosition(field->text().size());
        QApplication::clipboard()->setText(QStringLiteral(" again"));
        item(*edit, t(u"menu.paste"))->trigger();
        QTRY_COMPARE(field->text(), QStringLiteral("dictated text again"));
        notes->close();
    }

    // Hide minimises the application's normal windows; a tool window like the recording HUD,
    // which has no taskbar entry to come back from, stays on screen.
    void hideLeavesToolWindowsAlone()
    {
        AppDelegate app({});
        QWidget *notes = app.windows().open(WindowSlot::Notes);
        // It has no parent, so it is a top-level window like the Notes window, and its window type
        // is what sets it apart.
        QWidget hud(
            nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        hud.resize(120, 40);
        hud.show();
        // The test waits for the window to be exposed, not active: a window that does not accept
        // the focus would not become active.
        QVERIFY(QTest::qWaitForWindowExposed(&hud));
        QMenu *application = topMenu(*MainMenuBuilder::installedBar(*notes), QApplication::applicationDisplayName());
        item(*application, t(u"app.hide"))->trigger();
        // Waiting for the Notes window first gives the two checks below their meaning, since by
        // then the command has taken effect.
        QTRY_VERIFY(notes->isMinimized());
        QVERIFY(hud.isVisible());
        QVERIFY(!hud.isMinimized());
        notes->close();
    }
};

MURMELA_TEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
