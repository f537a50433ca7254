// The voice library's store at 10,000, 50,000 and 100,000 items of about 40 raw and 40 polished
// words, each beside the form the store replaced.
//
// newest 500 is the window's list; search is the window's search for a word in 1 % of the items
// ("hit"), one in none ("miss") and a syllable pair in about 40 % ("common"), each also in turns
// with the full scan of LIKE the store ran before its search index ("paired/"); purge strips the
// audio of 5,000 items past the retention, in the store's one transaction and as 5,000 autocommit
// writes (the earlier form); backfill turns 500 history rows into items in one transaction and in
// 500 autocommit writes; dedup asks whether a dictation is a note of today among 100,000 notes,
// through the notes' "voice today" list and by reading every live note (the earlier form); the
// cloud keys' write puts one key beside 50,000 in the user defaults and writes the file.
// MURMELA_BENCH_VOICE sets the sizes.
//
// The window's model: a reload of the newest 500 with their day groups, timed on the main thread
// (the read itself runs on the gate's queue), and the longest main-thread stretch while a search
// is typed a key every 80 ms, each key starting a read of its own.
//
// The window itself (offscreen unless QT_QPA_PLATFORM says otherwise): its first paint with the
// rows of the newest items, from the view's construction, and the longest main-thread stretch
// while a search is typed into its field a key every 80 ms, painting included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "BenchWindow.h"
#include "Paired.h"
#include "RatioReporter.h"
#include "base/Dates.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"
#include "storage/LocalDatabase.h"
#include "StretchWatch.h"
#include "sync/VoiceSync.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "voice/today/VoiceTodayIngest.h"
#include "voice/ui/VoiceLibraryList.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/window/VoiceLibraryViewModel.h"

namespace {

using namespace murmela;

QStringList vocabulary()
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vo", "shi", "pe", "da", "zu", "ri"};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> length(2, 4);
    QStringList words;
    for (int i = 0; i < 3000; ++i) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += QLatin1String(syllables[syllable(random)]);
        words.append(word);
    }
    return words;
}

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

struct Fixture
{
    int items = 0;
    std::unique_ptr<QTemporaryDir> home;
    QStringList ids;
};

std::vector<std::unique_ptr<Fixture>> g_fixtures;
std::unique_ptr<QTemporaryDir> g_home;

// Points HOME at a folder of its own for each size.
void useHome(const QString &path)
{
    qputenv("HOME", QFile::encodeName(path));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/.config")));
    VoiceLibraryDatabase::replaceShared(nullptr);
    VoiceLibraryDatabase::replaceShared(std::make_unique<VoiceLibraryDatabase>());
}

void generate(Fixture &f)
{
    f.home = std::make_unique<QTemporaryDir>();
    useHome(f.home->path());
    const QStringList words = vocabulary();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> word(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<VoiceItem> batch;
    for (int i = 0; i < f.items; ++i) {
        VoiceItem item;
        item.createdAt = now.addSecs(-60LL * (f.items - i));
        item.updatedAt = item.createdAt;
        item.id = UUIDv7::generate(item.createdAt);
        QStringList raw;
        for (int w = 0; w < 40; ++w)
            raw.append(words.at(word(random)));
        if (percent(random) == 0)
            raw.append(QStringLiteral("zebrafinch"));
        item.rawText = raw.join(QLatin1Char(' '));
        item.polishedText = item.rawText + QLatin1Char('.');
        item.engine = QStringLiteral("local");
        item.appName = QStringLiteral("Editor");
        item.cloudID = item.id;
        item.audioMissing = true;
        f.ids.append(item.id);
        batch.append(item);
        if (batch.size() == 5000) {
            VoiceLibraryDatabase::shared().insertAll(batch);
            batch.clear();
        }
    }
    VoiceLibraryDatabase::shared().insertAll(batch);
}

Fixture &fixture(int items)
{
    for (auto &f : g_fixtures) {
        if (f->items == items) {
            useHome(f->home->path());
            return *f;
        }
    }
    auto made = std::make_unique<Fixture>();
    made->items = items;
    generate(*made);
    g_fixtures.push_back(std::move(made));
    return *g_fixtures.back();
}

void newest500(benchmark::State &state)
{
    fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceLibraryDatabase::shared().list(false, false, std::nullopt, false, false, 500));
}

void search(benchmark::State &state, const QString &term)
{
    fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceLibraryDatabase::shared().list(false, false, term, false, false, 500));
}

// The search as the store ran it before its index: every item's texts scanned with the LIKE along
// the newest first, on a connection of its own to the same file, stepping every row and reading
// every column.
struct BareScan
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    explicit BareScan(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_prepare_v2(db,
            "SELECT id, created_at, updated_at, duration_ms, audio_relpath, audio_sha256, mime, raw_text, "
            "polished_text, language, engine, app_name, source, status, pinned, tag_ids_json, note_id, history_id, "
            "parent_merge_id, waveform_json, translated_text, translated_lang, cloud_id, audio_missing, deleted_at "
            "FROM voice_items WHERE 1=1 AND (deleted_at IS NULL OR deleted_at = '') AND status != 'deleted' AND "
            "status != 'merged' AND (raw_text LIKE '%' || ?1 || '%' OR polished_text LIKE '%' || ?1 || '%') "
            "ORDER BY created_at DESC LIMIT 500;",
            -1, &statement, nullptr);
    }
    ~BareScan()
    {
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
    int64_t run(const QByteArray &term)
    {
        sqlite3_bind_text(statement, 1, term.constData(), int(term.size()), SQLITE_TRANSIENT);
        int64_t rows = 0;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                sqlite3_column_text(statement, c);
            ++rows;
        }
        sqlite3_reset(statement);
        return rows;
    }
};

// The store's search in turns with the former scan (Paired.h): the same rows, the index's plan
// against the plan it replaced.
void registerSearchInTurns(int size, const QString &name, const QString &term)
{
    const auto store = [size, term] {
        fixture(size);
        return bench::PairedCall {[term] {
            return int64_t(VoiceLibraryDatabase::shared().list(false, false, term, false, false, 500).size());
        }};
    };
    const auto bare = [size, term] {
        fixture(size);
        const auto scan = std::make_shared<BareScan>(VoiceLibraryDatabase::shared().databasePath());
        if (!scan->statement)
            return bench::PairedCall {{}, {}, sqlite3_errmsg(scan->db)};
        return bench::PairedCall {[scan, utf8 = term.toUtf8()] { return scan->run(utf8); }};
    };
    bench::registerPaired(
        (name + QStringLiteral(" against the former scan/%1").arg(size)).toStdString(), 5, store, {bare})
        ->Iterations(size >= 50000 ? 10 : 30);
}

// The first search after the open of a file without the search index (made by an earlier
// version): the index made from every item in one transaction, on the gate, then the search.
void firstSearchMakingTheIndex(benchmark::State &state)
{
    fixture(int(state.range(0)));
    const QString path = VoiceLibraryDatabase::shared().databasePath();
    for (auto _ : state) {
        state.PauseTiming();
        VoiceLibraryDatabase::replaceShared(nullptr);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        exec(db, "DROP TABLE voice_items_fts;");
        sqlite3_close(db);
        VoiceLibraryDatabase::replaceShared(std::make_unique<VoiceLibraryDatabase>());
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            VoiceLibraryDatabase::shared().list(false, false, QStringLiteral("zebrafinch"), false, false, 500));
    }
}

// The 5,000 oldest items get an audio file of one byte and lose it again to the 30-day retention.
void prepareAudio(Fixture &f)
{
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-40);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(VoiceLibraryDatabase::shared().databasePath()).constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    exec(db, "BEGIN;");
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE voice_items SET audio_relpath = ?, audio_missing = 0, created_at = ? WHERE id = ?",
        -1, &update, nullptr);
    for (int i = 0; i < 5000; ++i) {
        const QByteArray relpath = (f.ids.at(i) + QStringLiteral(".wav")).toUtf8();
        const QByteArray created = Dates::toIso8601(old.addSecs(i)).toUtf8();
        const QByteArray id = f.ids.at(i).toUtf8();
        sqlite3_bind_text(update, 1, relpath.constData(), int(relpath.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, created.constData(), int(created.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 3, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
        QFile file(VoiceAudioStore::filePath(QString::fromUtf8(relpath)));
        if (file.open(QIODevice::WriteOnly))
            file.write("a");
    }
    sqlite3_finalize(update);
    exec(db, "COMMIT;");
    sqlite3_close(db);
}

void purge(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        prepareAudio(f);
        state.ResumeTiming();
        const int stripped = VoiceLibraryDatabase::shared().purgeAudio(30, 0);
        if (stripped != 5000)
            state.SkipWithError("the purge missed items");
    }
}

// The earlier form: the newest 5,000 rows read, each stripped item written back on its own.
void purgeAutocommit(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
    for (auto _ : state) {
        state.PauseTiming();
        prepareAudio(f);
        QList<VoiceItem> old;
        for (int i = 0; i < 5000; ++i)
            old.append(*db.item(f.ids.at(i)));
        state.ResumeTiming();
        for (VoiceItem item : old) {
            VoiceAudioStore::deleteFile(item.audioRelpath);
            item.audioRelpath.clear();
            item.audioMissing = true;
            item.updatedAt = QDateTime::currentDateTimeUtc();
            db.insert(item);
        }
    }
}

void backfill(benchmark::State &state, bool oneTransaction)
{
    fixture(int(state.range(0)));
    LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(QDir::homePath() + QStringLiteral("/.murmela")));
    if (LocalDatabase::shared().recentHistory(1).isEmpty()) {
        for (int i = 0; i < 500; ++i)
            LocalDatabase::shared().insertHistory(QStringLiteral("local"), QStringLiteral("Editor"),
                QStringLiteral("history words %1 of the day").arg(i), QStringLiteral("History words %1.").arg(i));
    }
    const QList<HistoryEntry> rows = LocalDatabase::shared().recentHistory(500);
    for (auto _ : state) {
        state.PauseTiming();
        UserDefaults::shared().remove(QLatin1String(VoiceLibrary::kHistoryBackfillDoneKey));
        state.ResumeTiming();
        if (oneTransaction) {
            benchmark::DoNotOptimize(VoiceLibrary::backfillFromHistoryIfNeeded());
        } else {
            for (const HistoryEntry &row : rows) {
                VoiceItem item;
                item.id = UUIDv7::generate();
                item.createdAt = row.createdAt;
                item.updatedAt = row.createdAt;
                item.rawText = row.rawText;
                item.polishedText = row.polishedText;
                item.source = VoiceItemSource::HistoryBackfill;
                item.historyID = QString::number(row.id);
                VoiceLibraryDatabase::shared().insert(item);
            }
        }
        state.PauseTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(VoiceLibraryDatabase::shared().databasePath()).constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        exec(db, "DELETE FROM voice_items WHERE source = 'history_backfill';");
        sqlite3_close(db);
        state.ResumeTiming();
    }
    LocalDatabase::replaceShared(nullptr);
}

// 100,000 notes over two years, 20 of them made today; the dictation matches none.
struct NotesFixture
{
    QTemporaryDir home;
    std::unique_ptr<NotesDatabase> notes;
    std::unique_ptr<LocalDatabase> history;
};
std::unique_ptr<NotesFixture> g_notes;

NotesFixture &notesFixture()
{
    if (g_notes) {
        qputenv("HOME", QFile::encodeName(g_notes->home.path()));
        return *g_notes;
    }
    g_notes = std::make_unique<NotesFixture>();
    qputenv("HOME", QFile::encodeName(g_notes->home.path()));
    g_notes->notes = std::make_unique<NotesDatabase>();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(g_notes->notes->databasePath()).constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    exec(db, "BEGIN;");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json) "
        "VALUES (?, ?, ?, ?, 0, ?, ?, '[]')",
        -1, &insert, nullptr);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList words = vocabulary();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> word(0, int(words.size()) - 1);
    for (int i = 0; i < 100000; ++i) {
        const QDateTime created = i < 20 ? now.addSecs(-i) : now.addSecs(-3600LL * (24 + i % 17000));
        QStringList body;
        for (int w = 0; w < 40; ++w)
            body.append(words.at(word(random)));
        const QByteArray id = QStringLiteral("n%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray title = body.mid(0, 4).join(QLatin1Char(' ')).toUtf8();
        const QByteArray text = body.join(QLatin1Char(' ')).toUtf8();
        const QByteArray stamp = NotesDatabase::timestampText(created).toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, NotesDatabase::kInboxID, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, text.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, stamp.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, stamp.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT;");
    sqlite3_close(db);
    g_notes->notes.reset();
    g_notes->notes = std::make_unique<NotesDatabase>();
    g_notes->history = std::make_unique<LocalDatabase>(g_notes->home.path() + QStringLiteral("/.murmela"));
    return *g_notes;
}

void dedup(benchmark::State &state)
{
    NotesFixture &f = notesFixture();
    VoiceTodayIngest ingest(*f.notes, *f.history);
    for (auto _ : state)
        benchmark::DoNotOptimize(ingest.noteAlreadyExistsToday(QStringLiteral("a dictation of no note")));
}

// The earlier form: every live note read, today's kept and compared.
void dedupAllNotes(benchmark::State &state)
{
    NotesFixture &f = notesFixture();
    for (auto _ : state) {
        NotesDatabase::NotesListQuery query;
        query.pageSize = 1000000;
        const QString key = VoiceTodayIngest::normalizeForDedup(QStringLiteral("a dictation of no note"));
        bool found = false;
        for (const NoteItem &note : f.notes->fetchNotesListSync(query).notes) {
            if (note.createdAt.toLocalTime().date() == QDate::currentDate()
                && (VoiceTodayIngest::normalizeForDedup(note.body) == key
                    || VoiceTodayIngest::normalizeForDedup(note.title) == key))
                found = true;
        }
        benchmark::DoNotOptimize(found);
    }
}

// One more key beside 50,000: a row of the store's table, or the user defaults' dictionary
// rewritten whole (the earlier form, what VoiceCloudAudioKeys does without a store).
void cloudKeys(benchmark::State &state, bool inStore)
{
    g_home = std::make_unique<QTemporaryDir>();
    useHome(g_home->path());
    QHash<QString, QString> keys;
    for (int i = 0; i < 50000; ++i)
        keys.insert(UUIDv7::generate(), QStringLiteral("voice/%1.wav").arg(i));
    if (inStore) {
        VoiceLibraryDatabase::shared().adoptCloudAudioKeys(keys);
    } else {
        QJsonObject object;
        for (auto it = keys.begin(); it != keys.end(); ++it)
            object.insert(it.key(), it.value());
        UserDefaults::shared().setValue(QLatin1String(VoiceCloudAudioKeys::kKey),
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        UserDefaults::shared().sync();
    }
    int n = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("new-%1").arg(n++);
        if (inStore) {
            VoiceLibraryDatabase::shared().setCloudAudioKey(id, QStringLiteral("voice/new.wav"));
        } else {
            VoiceCloudAudioKeys::set(id, QStringLiteral("voice/new.wav"));
            UserDefaults::shared().sync();
        }
    }
}

// Serves the event loop until `published` (counted from the model's reloaded signal, connected
// before the reload was asked for) passes `before`, a minute at most. A read that the gate ends
// before the model awaits it is published within reload() itself: a connection made after the
// call would miss it and wait out the minute.
bool waitForReload(VoiceLibraryViewModel &vm, const int &published, int before)
{
    if (published > before)
        return true;
    QEventLoop loop;
    const auto done = QObject::connect(&vm, &VoiceLibraryViewModel::reloaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(done);
    return published > before;
}

// A reload and its day groups: the main thread's share (publishing, the selection, the groups).
void windowReload(benchmark::State &state)
{
    fixture(int(state.range(0)));
    VoiceLibraryViewModel vm;
    int published = 0;
    QObject::connect(&vm, &VoiceLibraryViewModel::reloaded, [&published] { ++published; });
    // Reads the model published before reload() returned.
    int within = 0;
    double longest = 0;
    for (auto _ : state) {
        bench::StretchWatch watch;
        const int before = published;
        vm.reload();
        within += published > before ? 1 : 0;
        if (!waitForReload(vm, published, before))
            state.SkipWithError("the reload was not published");
        QElapsedTimer groups;
        groups.start();
        benchmark::DoNotOptimize(vm.dayGroups());
        longest = std::max({longest, watch.longestMs(), double(groups.nsecsElapsed()) / 1e6});
        if (vm.items().size() != 500)
            state.SkipWithError("the list is not 500 items");
    }
    state.counters["published_within_the_call"] = within;
    state.counters["longest_main_ms"] = longest;
}

// "zebrafinch" typed a key every 80 ms; the longest main-thread stretch until the last read is in.
void typedSearch(benchmark::State &state)
{
    fixture(int(state.range(0)));
    double longest = 0;
    int over = 0;
    for (auto _ : state) {
        VoiceLibraryViewModel vm;
        const QString word = QStringLiteral("zebrafinch");
        bench::StretchWatch watch;
        QEventLoop loop;
        int typed = 0;
        QTimer keys;
        keys.setInterval(80);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            vm.setSearchText(word.left(++typed));
            vm.reload();
            if (typed == word.size())
                keys.stop();
        });
        QObject::connect(&vm, &VoiceLibraryViewModel::reloaded, &loop, [&] {
            if (typed == word.size() && vm.searchText() == word)
                loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        keys.start();
        loop.exec();
        longest = std::max(longest, watch.longestMs());
        over += watch.overAim();
    }
    state.counters["longest_main_ms"] = longest;
    state.counters["stretches_over_16ms"] = over;
}

// What the application's start has done before any window of it opens: its texts read and
// its font database filled (the tray menu's and the top bar's texts are measured at start).
// MURMELA_BENCH_VOICE_COLD=1 leaves both to the first open, as in a process that opens the
// window before anything else.
void warmAsTheApplication()
{
    if (qEnvironmentVariableIntValue("MURMELA_BENCH_VOICE_COLD") == 1)
        return;
    AppLanguageStore::shared();
    benchmark::DoNotOptimize(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Murmela")));
}

// The window as a user opens it: constructed, shown, until the first paint after its list came in.
void windowFirstPaint(benchmark::State &state)
{
    fixture(int(state.range(0)));
    warmAsTheApplication();
    double longest = 0;
    // The main thread's CPU time in each open's longest stretch: the first open also pays the
    // process's first fonts and first line edit, which a later open does not.
    QList<double> cpu;
    // First reads the model published within the view's construction.
    int within = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        bench::StretchWatch watch;
        clock.start();
        auto *vm = new VoiceLibraryViewModel;
        // Counts once the model has published a list: connected before the view asks for its
        // first read, which the model may publish within the view's construction.
        bench::PaintLatch latch(false);
        QObject::connect(vm, &VoiceLibraryViewModel::reloaded, &latch, [&] {
            if (!vm->items().isEmpty())
                latch.armed = true;
        });
        VoiceLibraryView view(vm);
        within += latch.armed ? 1 : 0;
        view.resize(1100, 720);
        view.show();
        latch.watchTree(view);
        const bool painted = bench::untilPainted(latch);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        longest = std::max(longest, watch.longestMs());
        cpu.append(watch.longestCpuMs());
        if (!painted)
            state.SkipWithError("no rows were painted");
    }
    state.counters["published_within_the_call"] = within;
    state.counters["longest_main_ms"] = longest;
    if (!cpu.isEmpty()) {
        state.counters["first_open_cpu_ms"] = cpu.first();
        QList<double> later = cpu.mid(1);
        std::sort(later.begin(), later.end());
        if (!later.isEmpty()) {
            state.counters["later_opens_cpu_median_ms"] = later.at(later.size() / 2);
            state.counters["later_opens_cpu_max_ms"] = later.last();
        }
    }
}

// "zebrafinch" typed into the window's search field a key every 80 ms, as a person types; the
// longest main-thread stretch until the last key's rows are painted.
void windowTypedSearch(benchmark::State &state)
{
    fixture(int(state.range(0)));
    double longest = 0;
    double longestCpu = 0;
    int over = 0;
    for (auto _ : state) {
        auto *vm = new VoiceLibraryViewModel;
        VoiceLibraryView view(vm);
        view.resize(1100, 720);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitFor([&] { return !vm->items().isEmpty(); }, 60000)) {
            state.SkipWithError("the window did not list the items");
            return;
        }
        QLineEdit *field = nullptr;
        for (QLineEdit *each : view.findChildren<QLineEdit *>()) {
            if (each->isVisible() && !field)
                field = each;
        }
        if (!field) {
            state.SkipWithError("no search field");
            return;
        }
        field->setFocus();
        // The search an earlier iteration left comes back with the window's draft: cleared first.
        if (!field->text().isEmpty()) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            if (!QTest::qWaitFor([&] { return vm->searchText().isEmpty() && !vm->items().isEmpty(); }, 60000))
                qWarning("the cleared search did not come back");
        }
        const QString word = QStringLiteral("zebrafinch");
        bench::StretchWatch watch;
        QEventLoop loop;
        int typed = 0;
        QTimer keys;
        keys.setInterval(80);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            QTest::keyClick(field, word.at(typed++).toLatin1());
            if (typed == word.size())
                keys.stop();
        });
        QObject::connect(vm, &VoiceLibraryViewModel::reloaded, &loop, [&] {
            if (typed == word.size() && vm->searchText() == word)
                QTimer::singleShot(50, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        keys.start();
        loop.exec();
        if (watch.longestMs() > longest)
            longestCpu = watch.longestCpuMs();
        longest = std::max(longest, watch.longestMs());
        over += watch.overAim();
        if (vm->searchText() != word)
            state.SkipWithError("the search did not take the typed word");
    }
    state.counters["longest_main_ms"] = longest;
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["stretches_over_16ms"] = over;
}

// Rows picked in turns in the open window, a transcript of about 6,000 words (a long meeting's
// dictation) and an ordinary one, each pick waited out until the window has painted; the longest
// main-thread stretch and its CPU time. The long item is removed afterwards.
void windowPickingALongTranscript(benchmark::State &state)
{
    fixture(int(state.range(0)));
    const QStringList words = vocabulary();
    VoiceItem item;
    item.createdAt = QDateTime::currentDateTimeUtc().addSecs(60);
    item.updatedAt = item.createdAt;
    item.id = UUIDv7::generate(item.createdAt);
    QStringList raw;
    for (int w = 0; w < 6000; ++w)
        raw.append(words.at((w * 7919) % words.size()) + (w % 17 == 16 ? QStringLiteral(".") : QString()));
    item.rawText = raw.join(QLatin1Char(' '));
    item.polishedText = item.rawText;
    item.engine = QStringLiteral("local");
    item.audioMissing = true;
    VoiceLibraryDatabase::shared().insertAll({item});
    {
        auto *vm = new VoiceLibraryViewModel;
        VoiceLibraryView view(vm);
        view.resize(1100, 720);
        view.show();
        const auto rowOf = [&](const QString &id) {
            for (int row = 0; row < view.list()->model()->rowCount(); ++row) {
                if (view.list()->model()->index(row, 0).data(VoiceLibraryListModel::ItemIDRole).toString() == id)
                    return row;
            }
            return -1;
        };
        // The search an earlier bench left comes back with the window's draft: cleared first.
        if (!vm->searchText().isEmpty()) {
            vm->setSearchText(QString());
            vm->reload();
        }
        if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitFor([&] { return rowOf(item.id) >= 0; }, 60000)) {
            state.SkipWithError("the window did not list the long item");
        } else {
            const int longRow = rowOf(item.id);
            const int shortRow = longRow + 1;
            double longest = 0;
            double longestCpu = 0;
            bool toLong = vm->selectedID() != item.id;
            for (auto _ : state) {
                bench::StretchWatch watch;
                bench::PaintLatch latch;
                latch.watchTree(view);
                view.list()->setCurrentIndex(view.list()->model()->index(toLong ? longRow : shortRow, 0));
                if (!bench::untilPainted(latch))
                    state.SkipWithError("the pick was not painted");
                // The turns after the paint, where a deferred layout would land.
                QTest::qWait(30);
                if (watch.longestMs() > longest)
                    longestCpu = watch.longestCpuMs();
                longest = std::max(longest, watch.longestMs());
                toLong = !toLong;
            }
            state.counters["longest_main_ms"] = longest;
            state.counters["longest_cpu_ms"] = longestCpu;
        }
    }
    VoiceLibraryDatabase::shared().softDelete(item.id, false);
}

QList<int> sizes()
{
    const QByteArray text = qgetenv("MURMELA_BENCH_VOICE");
    QList<int> list;
    for (const QByteArray &part : (text.isEmpty() ? QByteArray("10000,50000,100000") : text).split(','))
        list.append(part.toInt());
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenByDefault();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QList<int> all = sizes();
    const auto each = [&all](benchmark::internal::Benchmark *b) {
        for (const int size : all)
            b->Arg(size);
        b->Unit(benchmark::kMillisecond);
    };
    each(benchmark::RegisterBenchmark("newest 500", &newest500));
    each(benchmark::RegisterBenchmark(
        "search hit", [](benchmark::State &s) { search(s, QStringLiteral("zebrafinch")); }));
    each(benchmark::RegisterBenchmark("search miss", [](benchmark::State &s) { search(s, QStringLiteral("quokka")); }));
    // A syllable pair in about two items of five: walked along the newest items.
    each(benchmark::RegisterBenchmark("search common", [](benchmark::State &s) { search(s, QStringLiteral("kalo")); }));
    for (const int size : all) {
        registerSearchInTurns(size, QStringLiteral("search hit"), QStringLiteral("zebrafinch"));
        registerSearchInTurns(size, QStringLiteral("search miss"), QStringLiteral("quokka"));
        registerSearchInTurns(size, QStringLiteral("search common"), QStringLiteral("kalo"));
    }
    const int largest = all.last();
    benchmark::RegisterBenchmark("first search making the search index", &firstSearchMakingTheIndex)
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("purge 5,000", &purge)->Arg(largest)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("purge 5,000 autocommit", &purgeAutocommit)
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("backfill 500", [](benchmark::State &s) { backfill(s, true); })
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("backfill 500 autocommit", [](benchmark::State &s) { backfill(s, false); })
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("dedup at 100,000 notes", &dedup)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dedup reading every note", &dedupAllNotes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("cloud key beside 50,000", [](benchmark::State &s) {
        cloudKeys(s, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "cloud key beside 50,000 in the defaults", [](benchmark::State &s) { cloudKeys(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("window reload 500 with day groups", &windowReload)
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("typing a search", &typedSearch)
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("window first paint", &windowFirstPaint)
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("window typing a search", &windowTypedSearch)
        ->Arg(largest)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("window picking a long transcript", &windowPickingALongTranscript)
        ->Arg(all.first())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.paired.print("in turns (median of the repetitions), ms");
    VoiceLibraryDatabase::replaceShared(nullptr);
    g_fixtures.clear();
    g_notes.reset();
    return 0;
}
