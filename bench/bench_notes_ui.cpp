// The notes window on 100,000 notes of a few hundred words, with tags and folders, offscreen.
// First what a user does, each step timed by its longest stretch of the main thread (from one turn
// of the event loop to the next, and the thread's CPU time in it): opening the window, moving the
// selection down the list and back up (each step opens the note), a key typed into the open note until its
// autosave has answered, Page Down and Page Up, "Load more", End and
// Page Up once eleven pages are loaded, and a search typed key by key.
// Then opening it, switching folder, scrolling the list 1,000 rows and typing a three-letter search. Prints the wall
// time of each step (until the window shows its answer), the main thread's share of it, and the memory the window
// added. Then the command palette on the same notes, a query typed key by key at a fast and at a steady pace: the main
// thread's time per keystroke and per answer, and how many searches ran for each query the typing settled on. Asserts
// nothing. MURMELA_BENCH_NOTES sets another number of notes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include "account/TeamNotesDraftController.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/ThemedIcon.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/ui/ApplicationTheme.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/services/NotesHybridSearch.h"
#include "notes/ui/window/NotesCommandPalette.h"
#include "notes/ui/panels/NotesListColumn.h"
#include "notes/ui/panels/NotesNoteListView.h"
#include "notes/ui/panels/NotesPlainList.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/window/NotesView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"

#include "StretchTrace.h"
#include "StretchWatch.h"

using namespace murmela;

namespace {

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Serves the event loop and the gate until `done`.
void runUntil(const std::function<bool()> &done)
{
    for (int round = 0; round < 20000 && !done(); ++round) {
        test::runTask(MurmelaSQLiteGate::awaitSync([] {}));
        QApplication::processEvents();
    }
}

struct Step
{
    QList<double> wall;
    QList<double> main;
    void add(double wallMs, double mainMs)
    {
        wall.append(wallMs);
        main.append(mainMs);
    }
    static double median(QList<double> values)
    {
        if (values.isEmpty())
            return 0;
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    }
};

// Times `action` until `done` holds: wall and main-thread milliseconds.
void measure(Step &step, const std::function<void()> &action, const std::function<bool()> &done)
{
    const auto started = std::chrono::steady_clock::now();
    const double cpu = threadSeconds();
    action();
    runUntil(done);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    step.add(wall, (threadSeconds() - cpu) * 1000);
}

// Words of everyday notes, so that bodies wrap and paint as a user's would.
const char *const kWords[] = {"meeting", "project", "call", "follow", "up", "with", "the", "team", "about", "budget",
    "review", "draft", "ideas", "for", "next", "week", "client", "asked", "whether", "we", "could", "move", "launch",
    "date", "and", "notes", "from", "today", "remember", "to", "send", "invoice", "groceries", "milk", "bread",
    "reading", "list", "book", "chapter", "quote", "thought", "plan", "travel", "train", "tickets", "hotel", "booked",
    "summary", "decision", "open", "question", "design", "feedback", "release", "bug", "fix", "test", "deploy",
    "morning", "evening", "after", "lunch", "spoke", "sarah", "david", "office", "home", "garden", "recipe", "soup",
    "is", "a", "of", "in", "on", "it", "that", "this", "should", "would", "maybe", "later", "again", "first", "last"};

// `count` notes of about 290 words in paragraphs, in six folders (30 % in the Inbox), each with
// up to three of twenty tags.
void generate(const QString &path, int count, const QStringList &folderIDs)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    const QString stampNow = NotesDatabase::timestampText(QDateTime::currentDateTimeUtc());
    for (int tag = 0; tag < 20; ++tag) {
        const QByteArray sql = QStringLiteral(
            "INSERT INTO note_tags (id, slug, display_name, updated_at) VALUES ('tag-%1', '%2', '%2', '%3');")
                                   .arg(tag)
                                   .arg(QString::fromLatin1(kWords[tag * 3]) + QString::number(tag))
                                   .arg(stampNow)
                                   .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json) "
        "VALUES (?, ?, ?, ?, 0, ?, ?, '[]')",
        -1, &insert, nullptr);
    sqlite3_stmt *link = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO note_tag_links (note_id, tag_id) VALUES (?, ?)", -1, &link, nullptr);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> length(250, 330);
    std::uniform_int_distribution<int> tagOf(0, 19);
    std::uniform_int_distribution<qint64> age(0, 2LL * 365 * 24 * 3600);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    for (int i = 0; i < count; ++i) {
        QString title;
        for (int w = 0; w < 4; ++w)
            title += QLatin1String(kWords[word(random)]) + (w < 3 ? QStringLiteral(" ") : QString());
        QString body;
        const int words = length(random);
        for (int w = 0; w < words; ++w) {
            body += QLatin1String(kWords[word(random)]);
            body
                += w % 60 == 59 ? QStringLiteral(".\n\n") : (w % 12 == 11 ? QStringLiteral(". ") : QStringLiteral(" "));
        }
        const QString stamp = NotesDatabase::timestampText(now.addSecs(-age(random)));
        const QByteArray id = QStringLiteral("bench-%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        const QByteArray folder = (i % 10 < 3 ? inbox : folderIDs.at(i % folderIDs.size())).toUtf8();
        const QByteArray titleText = title.toUtf8();
        const QByteArray text = body.toUtf8();
        const QByteArray time = stamp.toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, folder.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, titleText.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, text.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, time.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, time.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        for (int t = 0, tags = i % 4; t < tags; ++t) {
            const QByteArray tagID = QStringLiteral("tag-%1").arg(tagOf(random)).toUtf8();
            sqlite3_bind_text(link, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(link, 2, tagID.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(link);
    sqlite3_exec(db, "COMMIT; ANALYZE;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// The longest stretches of one kind of step: each step's longest, wall and CPU.
struct Stretches
{
    QList<double> wall;
    QList<double> cpu;
    void add(const bench::StretchWatch &watch)
    {
        wall.append(watch.longestMs());
        cpu.append(watch.longestCpuMs());
    }
};

// Runs the event loop, without waiting on the gate from the main thread, until `done` and then
// `settleMs` more: what the step sets off (a read, a repaint, a deferred build) lands in it. The
// loop waits for events instead of sleeping between turns (as QTest::qWait does, 10 ms at a time),
// so that the longest stretch a watch sees is the thread's own work, not a pause of the bench.
void serve(const std::function<bool()> &done, int settleMs)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() > 4000)
            loop.quit();
    });
    if (!done()) {
        poll.start();
        loop.exec();
        poll.stop();
    }
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void timeStep(
    Stretches &into, const std::function<void()> &action, const std::function<bool()> &done, int settleMs = 40)
{
    serve([] { return true; }, 5);
    bench::StretchWatch watch;
    serve([] { return true; }, 2);
    watch.restart();
    action();
    serve(done, settleMs);
    into.add(watch);
}

void printStretches(const char *name, const Stretches &step)
{
    const auto largest = [](const QList<double> &values) {
        return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    const auto over = [](const QList<double> &values, double aim) {
        return int(std::count_if(values.begin(), values.end(), [aim](double v) { return v > aim; }));
    };
    std::printf("%-30s %5lld %8.1f %8.1f %8.1f %8.1f %6d %6d\n", name, qint64(step.wall.size()),
        Step::median(step.wall), largest(step.wall), Step::median(step.cpu), largest(step.cpu), over(step.wall, 16),
        over(step.cpu, 16));
}

NotesView::Environment benchEnvironment(
    NotesDatabase *db, NotesDraftController *drafts, TeamNotesDraftController *teamDrafts)
{
    NotesView::Environment env;
    env.db = db;
    env.drafts = drafts;
    env.teamDrafts = teamDrafts;
    env.storeServices.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
    env.storeServices.refreshSyncStatus = [] {};
    env.storeServices.postNotesChanged = [](const std::optional<QString> &) {};
    return env;
}

// What a user does in the window: opens it, walks the list with the keyboard, pages, loads more.
void userSteps(NotesDatabase *db, NotesDraftController &drafts, TeamNotesDraftController &teamDrafts)
{
    Stretches open;
    Stretches down;
    Stretches up;
    Stretches pageDown;
    Stretches pageUp;
    Stretches loadMore;
    Stretches end;
    Stretches pageUpFromEnd;
    Stretches searchKey;
    Stretches autosave;
    for (int run = 0; run < 3; ++run) {
        std::unique_ptr<NotesView> view;
        timeStep(
            open,
            [&] {
                view = std::make_unique<NotesView>(benchEnvironment(db, &drafts, &teamDrafts));
                view->resize(1280, 800);
                view->show();
            },
            [&] { return !view->store().notes().isEmpty(); }, 150);
        NotesStore &store = view->store();
        NotesNoteListView *list = view->listColumn()->plainList()->listView();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        serve([] { return true; }, 50);
        for (int step = 0; step < 40; ++step) {
            const std::optional<QString> before = store.selectedNoteID();
            timeStep(
                down, [&] { QTest::keyClick(list, Qt::Key_Down); }, [&] { return store.selectedNoteID() != before; });
        }
        for (int step = 0; step < 20; ++step) {
            const std::optional<QString> before = store.selectedNoteID();
            timeStep(
                up, [&] { QTest::keyClick(list, Qt::Key_Up); }, [&] { return store.selectedNoteID() != before; });
        }
        // A key typed into the open note, until the autosave's answer has made it saved: the
        // stretch holds the key, the save 400 ms later and the answer.
        if (QPlainTextEdit *body = view->editor() ? view->editor()->findChild<QPlainTextEdit *>() : nullptr) {
            serve([&] { return view->editor()->isEditable(); }, 20);
            body->setFocus();
            body->moveCursor(QTextCursor::End);
            for (int step = 0; step < 4; ++step)
                timeStep(
                    autosave, [&] { QTest::keyClick(body, Qt::Key_Period); },
                    [&] { return drafts.dirtyState().isClean() && !drafts.isAutosavePending(); }, 40);
            list->setFocus();
        }
        for (int step = 0; step < 8; ++step)
            timeStep(
                pageDown, [&] { QTest::keyClick(list, Qt::Key_PageDown); }, [] { return true; });
        for (int step = 0; step < 8; ++step)
            timeStep(
                pageUp, [&] { QTest::keyClick(list, Qt::Key_PageUp); }, [] { return true; });
        QPushButton *more = view->listColumn()->plainList()->loadMoreButton();
        for (int page = 0; page < 10 && store.notesHasMore(); ++page) {
            const qsizetype loaded = store.notes().size();
            timeStep(
                loadMore, [&] { more->click(); }, [&] { return store.notes().size() > loaded; }, 80);
        }
        // Eleven pages loaded: End lays out every row down to the last, Page Up climbs from there.
        list->setFocus();
        timeStep(
            end, [&] { QTest::keyClick(list, Qt::Key_End); }, [] { return true; }, 80);
        for (int step = 0; step < 4; ++step)
            timeStep(
                pageUpFromEnd, [&] { QTest::keyClick(list, Qt::Key_PageUp); }, [] { return true; });
        // A search typed key by key at a brisk pace; each key's stretch holds what it sets off
        // (the list read again, its rows laid out) until the next key.
        QLineEdit *search = view->listColumn()->searchField();
        search->setFocus();
        const QString typed = QStringLiteral("budget");
        for (qsizetype at = 0; at < typed.size(); ++at) {
            const bool last = at + 1 == typed.size();
            timeStep(
                searchKey, [&] { QTest::keyClick(search, typed.at(at).toLatin1()); },
                [&] { return !last || (store.searchText() == typed && !store.notes().isEmpty()); }, last ? 300 : 120);
        }
        view.reset();
        serve([] { return true; }, 50);
    }
    std::printf("what a user does: each step's longest main-thread stretch, ms (over: steps past 16 ms)\n");
    std::printf("%-30s %5s %8s %8s %8s %8s %6s %6s\n", "step", "steps", "median", "longest", "cpu med", "cpu max",
        "over", "cpu>16");
    printStretches("open the window", open);
    printStretches("Down (opens the note)", down);
    printStretches("Up (opens the note)", up);
    printStretches("a key, then its autosave", autosave);
    printStretches("Page Down", pageDown);
    printStretches("Page Up", pageUp);
    printStretches("Load more", loadMore);
    printStretches("End (11 pages loaded)", end);
    printStretches("Page Up from the end", pageUpFromEnd);
    printStretches("a key of a search", searchKey);
    std::printf("\n");
}

void print(const char *name, const Step &step)
{
    std::printf("%-34s %10.1f %10.1f\n", name, Step::median(step.wall), Step::median(step.main));
}

// What typing into the palette cost.
struct PaletteTyping
{
    QList<double> keystrokeMain;
    QList<double> answerMain;
    QList<double> settleWall;
    int searches = 0;
    int settledQueries = 0;
};

QCoro::Task<QList<NotesHybridSearchHit>> countedSearch(
    NotesDatabase *db, PaletteTyping *typing, double *resumedAt, NotesSearchScope scope, QString term, int limit)
{
    ++typing->searches;
    const NotesHybridSearch::Texts texts = NotesHybridSearch::Texts::current();
    auto running = MurmelaSQLiteGate::awaitSync(
        [db, scope, term, limit, texts] { return NotesHybridSearch::search(*db, term, scope, limit, texts); });
    QList<NotesHybridSearchHit> hits = co_await std::move(running);
    // Back on the main thread: from here to the shown rows is the answer's main-thread cost.
    *resumedAt = threadSeconds();
    co_return hits;
}

// Types `query` into a fresh palette with `gapMs` between keys. A query counts as settled when
// the typing rests on it past the palette's pause (every prefix at a slow pace, the last one at
// a fast pace); each should take one search.
void typeIntoPalette(NotesDatabase &db, const QString &query, int gapMs, PaletteTyping &typing)
{
    double resumedAt = 0;
    NotesCommandPalette::Searcher searcher
        = [&db, &typing, &resumedAt](NotesSearchScope scope, QString term, int limit) {
              return countedSearch(&db, &typing, &resumedAt, scope, std::move(term), limit);
          };
    NotesCommandPalette palette({}, searcher);
    QObject::connect(&palette, &NotesCommandPalette::hitsChanged, &palette,
        [&] { typing.answerMain.append((threadSeconds() - resumedAt) * 1000); });
    palette.show();
    QLineEdit *field = palette.searchField();
    for (qsizetype at = 0; at < query.size(); ++at) {
        const QChar key = query.at(at);
        QKeyEvent press(QEvent::KeyPress, key == u' ' ? Qt::Key_Space : Qt::Key_A + (key.unicode() - 'a'),
            Qt::NoModifier, QString(key));
        const double cpu = threadSeconds();
        QApplication::sendEvent(field, &press);
        typing.keystrokeMain.append((threadSeconds() - cpu) * 1000);
        const bool last = at + 1 == query.size();
        if (gapMs > NotesCommandPalette::kSearchPauseMs || last)
            typing.settledQueries += NotesCommandPalette::searches(field->text()) ? 1 : 0;
        if (!last)
            QTest::qWait(gapMs);
    }
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < 3000 && palette.searchHits().isEmpty() && palette.query() == query; ++round)
        QTest::qWait(5);
    typing.settleWall.append(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    // What a late answer of an earlier query would still run lands here, not in the next typing.
    QTest::qWait(NotesCommandPalette::kSearchPauseMs * 2);
}

void printTyping(const char *pace, const PaletteTyping &typing)
{
    const auto largest = [](const QList<double> &values) {
        return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    std::printf("palette, %s:\n", pace);
    std::printf("  %-32s %10.2f ms (largest %.2f)\n", "main thread per keystroke", Step::median(typing.keystrokeMain),
        largest(typing.keystrokeMain));
    std::printf("  %-32s %10.2f ms (largest %.2f)\n", "main thread per answer", Step::median(typing.answerMain),
        largest(typing.answerMain));
    std::printf("  %-32s %10.1f ms\n", "last key to rows shown (wall)", Step::median(typing.settleWall));
    std::printf("  %-32s %10.2f (%d searches, %d settled queries)\n", "searches per settled query",
        typing.settledQueries ? double(typing.searches) / typing.settledQueries : 0.0, typing.searches,
        typing.settledQueries);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir home(base + QStringLiteral("/bench_notes_ui-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    bench::TracingApplication application(argc, argv);
    const int count = qEnvironmentVariableIsEmpty("MURMELA_BENCH_NOTES")
        ? 100000
        : qEnvironmentVariableIntValue("MURMELA_BENCH_NOTES");

    auto db = std::make_unique<NotesDatabase>();
    QStringList folderIDs;
    for (const char *name : {"Work", "Personal", "Reading", "Travel", "Recipes"})
        folderIDs.append(db->createFolder(QString::fromLatin1(name), std::nullopt)->id);
    const QString workID = folderIDs.first();
    const QString path = db->databasePath();
    db.reset();
    generate(path, count, folderIDs);
    // Opened again: the notes came in behind its back, so its indexes are brought up to date now.
    db = std::make_unique<NotesDatabase>();
    DirtyStateRegistry registry;
    NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
    TeamNotesDraftController teamDrafts(TeamNotesDraftController::kAutosaveDelay, registry);
    // Offscreen names no icon theme; the desktop's usual one stands in, as on a user's desktop
    // (without one the buttons fall back to symbol characters, looked up through every font).
    if (QIcon::fromTheme(QStringLiteral("folder")).isNull()) {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    std::printf("%d notes on %s, icon theme %s\n", count, qPrintable(base), qPrintable(QIcon::themeName()));
    // The fonts are read at the process's first text, in the application whatever draws it first:
    // counted here on their own, not in the window's first open.
    if (qEnvironmentVariableIsEmpty("MURMELA_BENCH_COLD_FONTS")) {
        const double before = threadSeconds();
        QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Notes"));
        std::printf("the process's first text (fonts read): %.1f ms CPU\n", (threadSeconds() - before) * 1e3);
    }
    // What the application's start does before any window: its window icon looked up in the theme
    // (which reads the theme's index), its own SVG drawn for the tray, the UI strings read for the
    // tray's menu, the network watch started. Counted on their own too; MURMELA_BENCH_COLD_START=1
    // leaves them in the first open.
    if (qEnvironmentVariableIsEmpty("MURMELA_BENCH_COLD_START")) {
        const QString svg = home.filePath(QStringLiteral("murmela.svg"));
        QFile file(svg);
        if (file.open(QIODevice::WriteOnly))
            file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                       "<circle cx=\"8\" cy=\"8\" r=\"6\"/></svg>");
        file.close();
        const double before = threadSeconds();
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        QApplication::setWindowIcon(themedIcon(QStringLiteral("murmela"), QIcon(svg)));
        QApplication::windowIcon().pixmap(22);
        AppLanguageStore::shared();
        NetworkMonitor::shared();
        std::printf("the application's start (window icon, UI strings, network watch): %.1f ms CPU\n",
            (threadSeconds() - before) * 1e3);
    }
    // The application's own style and palette, as the application installs them before any window
    // (its scroll bars are drawn in bands, its palette differs from the platform's).
    ApplicationTheme theme(AppearanceStore::shared());
    std::printf("\n");
    userSteps(db.get(), drafts, teamDrafts);
    std::printf("%-34s %10s %10s\n", "step (median)", "wall ms", "main ms");
    Step open;
    Step folderSwitch;
    Step scroll;
    Step keystroke;
    double memory = 0;
    for (int run = 0; run < 5; ++run) {
        const double before = residentMegabytes();
        std::unique_ptr<NotesView> view;
        measure(
            open,
            [&] {
                view = std::make_unique<NotesView>(benchEnvironment(db.get(), &drafts, &teamDrafts));
                view->resize(1280, 800);
                view->show();
            },
            [&] { return !view->store().notes().isEmpty(); });
        memory = std::max(memory, residentMegabytes() - before);
        NotesStore &store = view->store();

        for (int flip = 0; flip < 4; ++flip) {
            const QString target = flip % 2 == 0 ? workID : QString::fromLatin1(NotesDatabase::kInboxID);
            measure(
                folderSwitch, [&] { store.selectFolder(target); },
                [&] { return !store.notes().isEmpty() && store.notes().first().folderID == target; });
        }

        NotesNoteListView *list = view->listColumn()->plainList()->listView();
        measure(
            scroll,
            [&] {
                // Pages come by the load-more button; the view scrolls through each as it arrives.
                for (int row = 0; row < 1000; row += 20) {
                    while (store.notes().size() <= row && store.notesHasMore()) {
                        store.loadMoreNotes();
                        runUntil([&] { return !store.loadingMoreNotes(); });
                    }
                    list->scrollTo(list->model()->index(row, 0));
                    list->viewport()->repaint();
                }
            },
            [] { return true; });

        QLineEdit *search = view->listColumn()->searchField();
        search->setFocus();
        const QString typed = QStringLiteral("abc");
        for (qsizetype at = 0; at < typed.size(); ++at) {
            const QString text = typed.left(at + 1);
            measure(
                keystroke,
                [&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (typed.at(at).unicode() - 'a'), Qt::NoModifier,
                        QString(typed.at(at)));
                    QApplication::sendEvent(search, &press);
                },
                [&, rounds = 0]() mutable { return store.searchText() == text && ++rounds > 8; });
        }
        view.reset();
        runUntil([rounds = 0]() mutable { return ++rounds > 8; });
    }
    print("open the window", open);
    print("switch folder", folderSwitch);
    print("scroll 1,000 rows (10 pages)", scroll);
    print("one keystroke of a search", keystroke);
    std::printf("%-34s %10.1f MB\n\n", "memory of the window (largest)", memory);

    // A word of the generated bodies, so that the note query has rows to give.
    const QString query = db->notes(NotesDatabase::ListFilter(), 1, 0).value(0).body.section(u' ', 3, 3);
    PaletteTyping fast;
    PaletteTyping steady;
    for (int run = 0; run < 5; ++run) {
        typeIntoPalette(*db, query, 60, fast);
        typeIntoPalette(*db, query, 250, steady);
    }
    std::printf("palette query \"%s\", typed 5 times at each pace\n", qPrintable(query));
    printTyping("60 ms between keys", fast);
    printTyping("250 ms between keys", steady);
    return 0;
}
