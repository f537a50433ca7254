#include <map>

#include <QAbstractScrollArea>
#include <QDesktopServices>
#include <QHideEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QMessageBox>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/shell/AppShellView.h"
#include "app/shell/FirstFramePacer.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/SingleInstance.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/navigation/StepwiseView.h"
#include "foundation/navigation/UnsavedInputHolder.h"
#include "dictation/history/HistoryView.h"
#include "settings/rules/RuleListView.h"
#include "settings/ui/SettingsWindowView.h"
#include "storage/LocalDatabase.h"
#include "LaunchSteps.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AppDelegate;
using murmela::NavigationSection;
using murmela::WindowSlot;
using murmela::WindowSlots;

namespace {

// A root view with a text field whose content is saved nowhere.
class DraftView final : public QWidget, public murmela::UnsavedInputHolder
{
public:
    DraftView()
        : field(new QLineEdit(this))
    {
        (new QVBoxLayout(this))->addWidget(field);
    }
    bool holdsUnsavedInput() const override { return !field->text().isEmpty(); }

    QLineEdit *field;
};

// A root view that notes when it leaves the screen (where the notes window saves) and when it goes.
class LeavingView final : public QWidget
{
public:
    explicit LeavingView(QStringList &log)
        : m_log(log)
    {
    }
    ~LeavingView() override { m_log.append(QStringLiteral("gone")); }

protected:
    void hideEvent(QHideEvent *event) override
    {
        if (!event->spontaneous())
            m_log.append(QStringLiteral("left"));
        QWidget::hideEvent(event);
    }

private:
    QStringList &m_log;
};

// A root view that makes its parts later, noting each in `log`; the first part posts a queued call,
// as a hotkey press reaches the main thread, which notes itself when it runs.
class PartsView final : public QWidget, public murmela::StepwiseView
{
public:
    PartsView(int parts, QStringList &log)
        : m_parts(parts)
        , m_log(log)
    {
        new QVBoxLayout(this);
    }

    int partsLeft() const override { return m_parts - m_made; }
    void makeNextPart() override
    {
        if (partsLeft() == 0)
            return;
        ++m_made;
        m_log.append(QStringLiteral("part %1").arg(m_made));
        // Parts wider than the window's least size (720): the window must take them once whole.
        auto *part = new QWidget;
        part->setMinimumSize(760 + m_made, 10);
        layout()->addWidget(part);
        if (m_made == 1)
            QMetaObject::invokeMethod(
                this, [this] { m_log.append(QStringLiteral("hotkey")); }, Qt::QueuedConnection);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        m_log.append(QStringLiteral("show with %1 left").arg(partsLeft()));
        QWidget::showEvent(event);
    }

private:
    int m_parts;
    int m_made = 0;
    QStringList &m_log;
};

// Takes the addresses the desktop would open in the browser.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

// Notes the shows of some windows and the exposes of their native windows, in order.
class EventLog final : public QObject
{
public:
    explicit EventLog(std::map<QWidget *, QString> names)
        : m_names(std::move(names))
    {
    }

    QStringList entries;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        for (const auto &[widget, name] : m_names) {
            if (event->type() == QEvent::Show && watched == widget)
                entries.append(QStringLiteral("show ") + name);
            else if (event->type() == QEvent::Expose && watched == widget->windowHandle()
                && widget->windowHandle()->isExposed() && !entries.contains(QStringLiteral("expose ") + name))
                entries.append(QStringLiteral("expose ") + name);
        }
        return false;
    }

private:
    std::map<QWidget *, QString> m_names;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<WindowSlot>)

class TestWindowSlots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondaryWindowIsCreatedOnFirstUseRaisedAndReleasedOnClose()
    {
        WindowSlots windows;
        QSignalSpy created(&windows, &WindowSlots::windowCreated);
        QVERIFY(!windows.window(WindowSlot::Mind));

        QWidget *first = windows.open(WindowSlot::Mind);
        QCOMPARE(created.count(), 1);
        QVERIFY(first->isVisible());
        // Its usual size where the screen has room for it, else what the screen has room for
        // (this screen is 800 wide), frame and title bar included.
        const QSize room = first->screen()->availableGeometry().size() - QSize(16, 48);
        const QSize usual = QSize(1200, 720).boundedTo(room);
        QCOMPARE(first->size(), usual);
        QVERIFY(first->minimumWidth() <= room.width() && first->minimumHeight() <= room.height());
        QWidget *firstRoot = windows.rootView(WindowSlot::Mind);

        // Opened again: the same window, back to its default size, with a new root view.
        first->resize(1300, 800);
        QCOMPARE(windows.open(WindowSlot::Mind), first);
        QCOMPARE(created.count(), 1);
        QCOMPARE(first->size(), usual);
        QVERIFY(windows.rootView(WindowSlot::Mind) != firstRoot);

        QPointer<QWidget> closed(first);
        first->close();
        QVERIFY(!windows.window(WindowSlot::Mind));
        QTRY_VERIFY(!closed);
        QVERIFY(windows.open(WindowSlot::Mind));
        QCOMPARE(created.count(), 2);
    }

    // Run again on a 1024 x 600 screen (app_tst_windowslots_smallscreen): every window opens
    // within the screen, frame and title bar included, and can be made no larger than it.
    void everyWindowFitsItsScreen()
    {
        murmela::test::TempHome home;
        WindowSlots windows;
        for (const WindowSlot slot : {WindowSlot::Settings, WindowSlot::Main, WindowSlot::Mind, WindowSlot::Compose,
                 WindowSlot::Notes, WindowSlot::Insights, WindowSlot::Self, WindowSlot::VoiceLibrary,
                 WindowSlot::Clipboard, WindowSlot::Graph, WindowSlot::Meetings}) {
            QWidget *window = windows.open(slot);
            const QRect area = window->screen()->availableGeometry();
            const QSize room = area.size() - QSize(16, 48);
            const QString what = window->objectName();
            QVERIFY2(window->width() <= room.width() && window->height() <= room.height(), qPrintable(what));
            QVERIFY2(
                window->minimumWidth() <= room.width() && window->minimumHeight() <= room.height(), qPrintable(what));
            window->close();
        }
    }

    void dashboardAndSettingsStayInTheirSlots()
    {
        murmela::test::TempHome home;
        WindowSlots windows;
        QWidget *main = windows.open(WindowSlot::Main);
        QWidget *mainRoot = windows.rootView(WindowSlot::Main);
        main->close();
        QCOMPARE(windows.window(WindowSlot::Main), main);
        QCOMPARE(windows.open(WindowSlot::Main), main);
        QCOMPARE(windows.rootView(WindowSlot::Main), mainRoot);

        QWidget *settings = windows.open(WindowSlot::Settings);
        QWidget *settingsRoot = windows.rootView(WindowSlot::Settings);
        settings->close();
        QCOMPARE(windows.open(WindowSlot::Settings), settings);
        QVERIFY(windows.rootView(WindowSlot::Settings) != settingsRoot);
    }

    void unsavedInputSurvivesARefresh()
    {
        WindowSlots windows;
        windows.setRootFactory(WindowSlot::Compose, [] { return new DraftView; });
        windows.open(WindowSlot::Compose);
        auto *draft = static_cast<DraftView *>(windows.rootView(WindowSlot::Compose));
        QTest::keyClicks(draft->field, QStringLiteral("Dear team"));

        windows.refreshVisible();
        QCOMPARE(windows.rootView(WindowSlot::Compose), draft);
        QCOMPARE(draft->field->text(), QStringLiteral("Dear team"));

        // Nothing typed: the refresh builds the view anew, as it does for every other window.
        draft->field->clear();
        windows.refreshVisible();
        QVERIFY(windows.rootView(WindowSlot::Compose) != draft);
    }

    // The settings window asked for again (the tray, a language change) keeps a transform being
    // edited in it; once the editor is gone it gets a fresh view again.
    void settingsKeepAnEditedTransform()
    {
        murmela::test::TempHome home;
        AppDelegate delegate({});
        delegate.showSettings(murmela::SettingsTab::Style);
        QWidget *root = delegate.windows().rootView(WindowSlot::Settings);
        auto *section = root->findChild<murmela::CustomTransformsSettingsSection *>();
        QVERIFY(section);
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        QPointer<murmela::TransformEditorSheet> sheet = section->editor();
        QVERIFY(sheet);
        QVERIFY(!section->holdsUnsavedInput());
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Tidy up"));
        QVERIFY(section->holdsUnsavedInput());

        delegate.showSettings();
        QCoreApplication::processEvents();
        QCOMPARE(delegate.windows().rootView(WindowSlot::Settings), root);
        QVERIFY(sheet);
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Tidy up"));

        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        delegate.showSettings();
        QVERIFY(delegate.windows().rootView(WindowSlot::Settings) != root);
        delegate.windows().window(WindowSlot::Settings)->close();
    }

    // A root view leaves the screen before it is deleted: replaced by the window opened again,
    // and at quit, when every window hides before anything goes.
    void aRootViewLeavesTheScreenBeforeItGoes_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("opened again") << false;
        QTest::newRow("quit") << true;
    }
    void aRootViewLeavesTheScreenBeforeItGoes()
    {
        QFETCH(bool, quit);
        QStringList log;
        WindowSlots windows;
        windows.setRootFactory(WindowSlot::Compose, [&log]() -> QWidget * { return new LeavingView(log); });
        windows.open(WindowSlot::Compose);
        QVERIFY(QTest::qWaitForWindowExposed(windows.window(WindowSlot::Compose)));
        log.clear();
        if (quit)
            windows.hideAll();
        else
            windows.open(WindowSlot::Compose);
        QCOMPARE(log, QStringList {QStringLiteral("left")});
        if (!quit)
            QTRY_COMPARE(log, (QStringList {QStringLiteral("left"), QStringLiteral("gone")}));
    }

    // The launch's windows come one after another: each shows only once the one before it has
    // been exposed (and so drawn its first frame), never in the same batch.
    void heldWindowsShowOneAfterAnotherEachAfterTheFrameBefore()
    {
        WindowSlots windows;
        windows.holdShows();
        QWidget *history = windows.open(WindowSlot::History);
        QWidget *login = windows.open(WindowSlot::Login);
        QVERIFY(!history->isVisible() && !login->isVisible());
        QVERIFY(windows.isWaitingToShow(WindowSlot::History) && windows.isWaitingToShow(WindowSlot::Login));

        EventLog log({{history, QStringLiteral("history")}, {login, QStringLiteral("login")}});
        qApp->installEventFilter(&log);
        windows.releaseShows();
        QTRY_VERIFY(history->isVisible() && login->isVisible());
        QTRY_VERIFY(log.entries.contains(QStringLiteral("expose login")));
        qApp->removeEventFilter(&log);
        const auto at = [&log](const char *entry) { return log.entries.indexOf(QLatin1String(entry)); };
        QVERIFY2(
            at("show history") >= 0 && at("show history") < at("expose history"), qPrintable(log.entries.join(u',')));
        QVERIFY2(at("expose history") < at("show login"), qPrintable(log.entries.join(u',')));
        QVERIFY(!windows.isWaitingToShow(WindowSlot::Login));

        // With nothing in line a window shows at once again.
        history->close();
        QVERIFY(windows.open(WindowSlot::OfflineModel)->isVisible());
    }

    // Each readying step and the show run on turns of their own, and the next window waits until
    // the frames before it are drawn (told by an expose), or until the wait runs out.
    void aShowWaitsForTheFramesBeforeIt()
    {
        murmela::FirstFramePacer pacer;
        bool drawn = true;
        pacer.setFramesDrawnCheck([&drawn] { return drawn; });
        pacer.setFirstFrameWaitMs(60 * 60 * 1000);
        QStringList log;
        const auto note = [&log](const char *entry) { return [&log, entry] { log.append(QLatin1String(entry)); }; };
        pacer.hold();
        pacer.show(1, {note("ready a"), note("draw a")}, [&] {
            log.append(QStringLiteral("show a"));
            drawn = false;
        });
        pacer.show(2, {note("ready b")}, note("show b"));
        QVERIFY(log.isEmpty());
        pacer.release();
        QVERIFY(log.isEmpty());
        QTRY_COMPARE(log.size(), 3);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(log, (QStringList {QStringLiteral("ready a"), QStringLiteral("draw a"), QStringLiteral("show a")}));
        QVERIFY(pacer.isWaiting(2));

        drawn = true;
        QWindow exposed;
        QExposeEvent expose {QRegion()};
        QCoreApplication::sendEvent(&exposed, &expose);
        QTRY_COMPARE(log.size(), 5);
        QCOMPARE(log.mid(3), (QStringList {QStringLiteral("ready b"), QStringLiteral("show b")}));

        // A window never exposed holds the next one only for the wait.
        pacer.setFirstFrameWaitMs(1);
        drawn = false;
        pacer.hold();
        pacer.show(3, {}, note("show c"));
        pacer.release();
        QTRY_COMPARE(log.size(), 6);
        QCOMPARE(log.last(), QStringLiteral("show c"));
    }

    // A view made in parts: at a launch each part is made on a turn of its own, so that a key
    // press queued meanwhile is handled before the last one; opened at once, it is made whole
    // before it shows. Either way it shows whole, its window's least size holding every part.
    void aViewMadeInPartsShowsWhole_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("at a launch") << true
                                     << QStringList {QStringLiteral("part 1"), QStringLiteral("hotkey"),
                                            QStringLiteral("part 2"), QStringLiteral("part 3"),
                                            QStringLiteral("show with 0 left")};
        QTest::newRow("opened at once") << false
                                        << QStringList {QStringLiteral("part 1"), QStringLiteral("part 2"),
                                               QStringLiteral("part 3"), QStringLiteral("show with 0 left"),
                                               QStringLiteral("hotkey")};
    }

    void aViewMadeInPartsShowsWhole()
    {
        QFETCH(bool, held);
        QFETCH(QStringList, order);
        WindowSlots windows;
        QStringList log;
        windows.setRootFactory(WindowSlot::Meetings, [&log]() -> QWidget * { return new PartsView(3, log); });
        if (held)
            windows.holdShows();
        QWidget *window = windows.open(WindowSlot::Meetings);
        if (held) {
            // Made, not yet in parts: the window's making is the first turn's only work.
            QVERIFY(log.isEmpty());
            windows.releaseShows();
        }
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(log.contains(QStringLiteral("hotkey")));
        QCOMPARE(log, order);
        QVERIFY2(window->minimumWidth() >= 763, qPrintable(QString::number(window->minimumWidth())));
    }

    // A window closed while it waits for its turn is not shown after all; the next one is.
    void aWindowClosedBeforeItsTurnStaysClosed()
    {
        WindowSlots windows;
        windows.holdShows();
        QWidget *settings = windows.open(WindowSlot::Settings);
        QWidget *main = windows.open(WindowSlot::Main);
        settings->close();
        QVERIFY(!windows.isWaitingToShow(WindowSlot::Settings));
        windows.releaseShows();
        QTRY_VERIFY(main->isVisible());
        QVERIFY(!settings->isVisible());
        QVERIFY(!windows.isWaitingToShow(WindowSlot::Main));
    }

    void refreshLeavesClosedWindowsClosed()
    {
        WindowSlots windows;
        windows.open(WindowSlot::History)->close();
        windows.refreshVisible();
        QVERIFY(!windows.window(WindowSlot::History));
        QVERIFY(!windows.window(WindowSlot::Settings));
    }

    void openSectionOpensItsWindow_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::addColumn<WindowSlot>("opened");
        QTest::addColumn<bool>("isSectionWindow");
        QTest::newRow("main") << NavigationSection::Main << WindowSlot::Main << true;
        QTest::newRow("notes") << NavigationSection::Notes << WindowSlot::Notes << true;
        QTest::newRow("mind") << NavigationSection::Mind << WindowSlot::Mind << true;
        QTest::newRow("voice") << NavigationSection::Voice << WindowSlot::VoiceLibrary << true;
        QTest::newRow("self") << NavigationSection::SelfSection << WindowSlot::Self << true;
        QTest::newRow("clipboard") << NavigationSection::Clipboard << WindowSlot::Clipboard << false;
        QTest::newRow("graph") << NavigationSection::Graph << WindowSlot::Graph << false;
        QTest::newRow("dictionary") << NavigationSection::Dictionary << WindowSlot::Settings << false;
        QTest::newRow("settings") << NavigationSection::Settings << WindowSlot::Settings << false;
    }

    void openSectionOpensItsWindow()
    {
        QFETCH(NavigationSection, section);
        QFETCH(WindowSlot, opened);
        QFETCH(bool, isSectionWindow);
        murmela::test::TempHome home;
        AppDelegate delegate({});
        delegate.openSection(section);
        QCOMPARE(murmela::NavigationOrchestrator::shared().activeSection(), section);
        QVERIFY(delegate.windows().isVisible(opened));
        QCOMPARE(delegate.isSectionWindowVisible(section), isSectionWindow);
    }

    void dictionaryAndSnippetsAreTabsOfTheSettingsWindow_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::addColumn<QString>("titleKey");
        QTest::newRow("dictionary") << NavigationSection::Dictionary << QStringLiteral("settings.tab.dictionary");
        QTest::newRow("snippets") << NavigationSection::Snippets << QStringLiteral("settings.tab.snippets");
    }

    void dictionaryAndSnippetsAreTabsOfTheSettingsWindow()
    {
        QFETCH(NavigationSection, section);
        QFETCH(QString, titleKey);
        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(std::make_unique<murmela::LocalDatabase>());
        {
            AppDelegate delegate({});
            delegate.openSection(section);
            QWidget *settings = delegate.windows().window(WindowSlot::Settings);
            QVERIFY(settings && settings->isVisible());
            // The shell's bar shows the section that was asked for.
            QCOMPARE(settings->findChild<murmela::AppShellView *>()->section(), section);
            const auto *view = settings->findChild<murmela::SettingsWindowView *>();
            QVERIFY(view);
            QCOMPARE(murmela::SettingsWindowView::titleKey(view->selection()), titleKey);
            auto *screen = qobject_cast<murmela::RuleListView *>(view->currentTab());
            QVERIFY(screen);
            QCOMPARE(screen->presentation(), murmela::RuleListPresentation::Settings);
            QVERIFY(screen->isVisible());

            // Editable as built: a pair added there is in the database and in the list.
            QTest::keyClicks(screen->firstField(), QStringLiteral("murmel"));
            QTest::keyClicks(screen->secondField(), QStringLiteral("Murmela"));
            QTest::mouseClick(screen->addButton(), Qt::LeftButton);
            QTRY_COMPARE(screen->list()->count(), 1);
            murmela::LocalDatabase &database = murmela::LocalDatabase::shared();
            QCOMPARE(section == NavigationSection::Dictionary ? database.dictionaryEntries().size()
                                                              : database.snippetEntries().size(),
                1);
        }
        murmela::LocalDatabase::replaceShared(nullptr);
    }

    void settingsPagesScrollOnlyWhenTheyOverflow()
    {
        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(std::make_unique<murmela::LocalDatabase>());
        {
            AppDelegate delegate({});
            delegate.showSettings();
            QWidget *settings = delegate.windows().window(WindowSlot::Settings);
            QVERIFY(settings);
            settings->resize(960, 600);
            auto *view = settings->findChild<murmela::SettingsWindowView *>();
            QVERIFY(view);
            for (const murmela::SettingsTab tab : murmela::SettingsWindowView::allTabs()) {
                view->select(tab);
                QWidget *section = view->currentTab();
                QVERIFY(section);
                // Every scroll area from the section up to the page, and the section's own.
                QList<QAbstractScrollArea *> areas = section->findChildren<QAbstractScrollArea *>();
                for (QWidget *up = section->parentWidget(); up && up != view; up = up->parentWidget()) {
                    if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
                        areas.append(area);
                }
                for (QAbstractScrollArea *area : std::as_const(areas)) {
                    if (!area->isVisible())
                        continue;
                    const QString where = toRaw(tab) + u' ' + QString::fromLatin1(area->metaObject()->className());
                    // Nothing scrolls sideways; a bar shows only with something to scroll to.
                    QTRY_VERIFY2(!area->horizontalScrollBar()->isVisible(), qPrintable(where));
                    QTRY_VERIFY2(area->verticalScrollBar()->isVisible() == (area->verticalScrollBar()->maximum() > 0),
                        qPrintable(where));
                }
            }
            // The short pages fit and show no bar at all.
            view->select(murmela::SettingsTab::Appearance);
            auto *page = view->currentTab()->findChild<QAbstractScrollArea *>();
            QVERIFY(page);
            QTRY_VERIFY(!page->verticalScrollBar()->isVisible());
        }
        murmela::LocalDatabase::replaceShared(nullptr);
    }

    // At the settings window's minimum size every tab fits inside it, its menu and section bars
    // counted: nothing outside a scrolled page reaches past the window's edges.
    void settingsFitTheirWindowAtItsMinimumSize_data()
    {
        QTest::addColumn<int>("tab");
        for (const murmela::SettingsTab tab : murmela::SettingsWindowView::allTabs())
            QTest::newRow(qPrintable(toRaw(tab))) << int(tab);
    }

    void settingsFitTheirWindowAtItsMinimumSize()
    {
        QFETCH(int, tab);
        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(std::make_unique<murmela::LocalDatabase>());
        {
            AppDelegate delegate({});
            delegate.showSettings(murmela::SettingsTab(tab));
            QWidget *settings = delegate.windows().window(WindowSlot::Settings);
            QVERIFY(settings);
            settings->resize(settings->minimumSize());
            settings->show();
            QVERIFY(QTest::qWaitForWindowExposed(settings));
            QCoreApplication::processEvents();
            QCOMPARE(settings->size(), settings->minimumSize());
            const QRect inside = settings->rect();

            QStringList past;
            for (QWidget *each : settings->findChildren<QWidget *>()) {
                if (!each->isVisibleTo(settings) || each->isWindow())
                    continue;
                // What a page scrolls may lie outside the window; its scroll area may not.
                bool scrolled = false;
                for (QWidget *up = each->parentWidget(); up && up != settings && !scrolled; up = up->parentWidget()) {
                    auto *area = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
                    scrolled = area && up == area->viewport();
                }
                const QRect shown(each->mapTo(settings, QPoint(0, 0)), each->size());
                if (!scrolled && !inside.contains(shown))
                    past << QStringLiteral("%1 %2 at %3,%4 %5x%6")
                                .arg(QString::fromLatin1(each->metaObject()->className()), each->objectName())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height());
            }
            QVERIFY2(past.isEmpty(),
                qPrintable(
                    QStringLiteral("window %1x%2:\n").arg(inside.width()).arg(inside.height()) + past.join(u'\n')));
        }
        murmela::LocalDatabase::replaceShared(nullptr);
    }

    void recentActivityOpensTheHistory()
    {
        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(std::make_unique<murmela::LocalDatabase>());
        murmela::LocalDatabase::shared().insertHistory(
            QStringLiteral("local"), QStringLiteral("Mail"), QStringLiteral("raw"), QStringLiteral("Kept."));
        {
            AppDelegate delegate({});
            delegate.showHistory();
            QVERIFY(delegate.windows().isVisible(WindowSlot::History));
            auto *history = qobject_cast<murmela::HistoryView *>(delegate.windows().rootView(WindowSlot::History));
            QVERIFY(history);
            QCOMPARE(history->list()->count(), 1);
            // A row deleted there, once the user agrees, is gone from the database.
            history->list()->setCurrentRow(0);
            QTest::keyClick(history->list(), Qt::Key_Delete);
            auto *question = history->findChild<QMessageBox *>();
            QVERIFY(question);
            for (QAbstractButton *button : question->buttons()) {
                if (question->buttonRole(button) == QMessageBox::DestructiveRole)
                    button->click();
            }
            QCOMPARE(murmela::LocalDatabase::shared().recentHistory(30).size(), 0);
        }
        murmela::LocalDatabase::replaceShared(nullptr);
    }

    void hubOpensTheBrowserAndNoWindow()
    {
        murmela::test::TempHome home;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        AppDelegate delegate({});
        delegate.openSection(NavigationSection::Hub);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(murmela::NavigationOrchestrator::shared().activeSection(), NavigationSection::Hub);
        QVERIFY(QApplication::topLevelWidgets().isEmpty()
            || std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                [](QWidget *w) { return w->isVisible(); }));
    }

    void learnMoreOpensItsArticleOnceLaunched()
    {
        murmela::test::TempHome home;
        UrlCatcher catcher;
        // The hub's address follows the configuration; either scheme is the browser's.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        {
            AppDelegate delegate({});
            QVERIFY(murmela::test::launchOnly(delegate, {QStringLiteral("help articles")}));
            murmela::HelpArticleButton button(QStringLiteral("troubleshooting"), QStringLiteral("sync-outbox"));
            button.click();
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        murmela::HelpArticleButton::setOpener({});
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY2(catcher.urls.first().path().endsWith(u"troubleshooting/sync-outbox"),
            qPrintable(catcher.urls.first().toString()));
    }

    void handOverRaisesThePrimaryWindow()
    {
        murmela::test::TempHome home;
        // The text welcome: the video one would reach for the hub.
        murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.variant"), QStringLiteral("text"));
        AppDelegate delegate({});
        QVERIFY(murmela::test::launchOnly(
            delegate, {QStringLiteral("shared delegate"), QStringLiteral("hand-over observers")}));
        murmela::NotificationCenter::shared().post(murmela::SingleInstance::showPrimaryWindowName);
        // Onboarding was never completed: its window opens.
        QTRY_VERIFY(delegate.windows().isVisible(WindowSlot::Onboarding));

        // Afterwards the dashboard: this version's Mind window would only say that it comes later.
        murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.completed"), true);
        murmela::NotificationCenter::shared().post(murmela::SingleInstance::showPrimaryWindowName);
        QTRY_VERIFY(delegate.windows().isVisible(WindowSlot::Main));
        QVERIFY(!delegate.windows().window(WindowSlot::Mind));
    }
};

MURMELA_TEST_MAIN(TestWindowSlots)
#include "tst_windowslots.moc"
