// The clipboard history's hot paths at 1,000, 10,000 and 100,000 entries, through the store and bare.
//
// Each generated history holds entries of 3 to 60 words from a vocabulary of 3,000 words, from
// ten applications, 1 % pinned, one copy a minute going back (closer where that would pass the
// 30-day retention the capture applies, so that every entry stays). Each store call (gate, statement
// building, rows turned into ClipboardEntry, and for a capture the hash, the kind, the language
// and the near-duplicate word sets) is set against the same statements run straight on a second
// connection to the same file, stepping every row and reading every column. The app runs the
// capture with its retention and the reload through awaitSync, off the main thread; these figures
// are their whole time on the gate. The library window is opened and searched on the offscreen
// platform, and so is the recording HUD's popover. MURMELA_BENCH_CLIPBOARD sets the sizes ("1000,10000,100000"); with
// one size, MURMELA_BENCH_CLIPBOARD_INTO=<folder> writes the history into that folder's murmela.sqlite and keeps it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTemporaryDir>

#include "Paired.h"
#include "RatioReporter.h"
#include "StretchWatch.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardContentDetector.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardTimes.h"
#include "clipboard/popover/ClipboardPopoverView.h"
#include "clipboard/ui/ClipboardLibraryView.h"

namespace {

using murmela::ClipboardDatabase;
using murmela::ClipboardSidebarFilter;
using murmela::ClipboardSortOrder;
using murmela::bench::loop;
using murmela::bench::MakeCall;
using murmela::bench::PairedCall;

constexpr int kVocabulary = 3000;
constexpr int kListLimit = 2000;

struct Fixture
{
    int entries = 0;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ClipboardDatabase> store;
    sqlite3 *bare = nullptr;
    std::mt19937 random {7};
    std::vector<QString> words;
    QString searchWord;
    int generation = 0;
};

std::vector<std::unique_ptr<Fixture>> g_fixtures;

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        std::fprintf(stderr, "setup failed: %s\n", message ? message : "");
    sqlite3_free(message);
}

std::vector<QString> vocabulary()
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "do", "fe",
        "gu", "hi", "jo", "be", "cu", "wa", "xi", "yo"};
    std::vector<QString> words;
    std::mt19937 random(3);
    while (int(words.size()) < kVocabulary) {
        QString word;
        const int length = 2 + int(random() % 3);
        for (int i = 0; i < length; ++i)
            word += QLatin1String(syllables[random() % 20]);
        words.push_back(word);
    }
    return words;
}

QString sentence(Fixture &f)
{
    const int count = 3 + int(f.random() % 58);
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += u' ';
        text += f.words[f.random() % f.words.size()];
    }
    return text;
}

using Bind = std::variant<qint64, QString>;

void bindAll(sqlite3_stmt *statement, const std::vector<Bind> &binds)
{
    int index = 1;
    for (const Bind &bind : binds) {
        if (const auto *number = std::get_if<qint64>(&bind)) {
            sqlite3_bind_int64(statement, index, *number);
        } else {
            const QByteArray utf8 = std::get<QString>(bind).toUtf8();
            sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        ++index;
    }
}

// Steps every row and reads every column, as a caller that uses the rows would.
int64_t runBare(sqlite3 *db, std::map<std::string, sqlite3_stmt *> &cache, const std::string &sql,
    const std::vector<Bind> &binds, std::vector<int64_t> *firstColumn = nullptr)
{
    sqlite3_stmt *&statement = cache[sql];
    if (!statement && sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bare prepare failed: %s\n", sqlite3_errmsg(db));
        return 0;
    }
    bindAll(statement, binds);
    int64_t bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (firstColumn)
            firstColumn->push_back(sqlite3_column_int64(statement, 0));
        for (int c = 0; c < columns; ++c) {
            sqlite3_column_text(statement, c);
            bytes += sqlite3_column_bytes(statement, c);
        }
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return bytes;
}

// Statements prepared on first use, finalized when the last call holding them goes.
struct BareCache
{
    std::map<std::string, sqlite3_stmt *> statements;
    BareCache() = default;
    BareCache(const BareCache &) = delete;
    BareCache &operator=(const BareCache &) = delete;
    ~BareCache()
    {
        for (auto &[sql, statement] : statements)
            sqlite3_finalize(statement);
    }
};

const std::string kColumns = "SELECT e.id, e.text, e.text_hash, e.copied_at, e.source_app_bundle, e.source_app_name, "
                             "e.char_count, e.line_count, e.content_kind, e.detected_lang, e.use_count, e.is_pinned, "
                             "e.is_sensitive, e.summary, e.ai_tags, e.collection_id FROM clipboard_entries e";

const std::string kListing = kColumns + " WHERE e.is_sensitive = 0 ORDER BY e.is_pinned DESC, e.copied_at DESC LIMIT ?";

// The library's first page of the whole history.
void runBareListing(sqlite3 *db, std::map<std::string, sqlite3_stmt *> &cache, int limit = kListLimit)
{
    runBare(db, cache, kListing, {qint64(limit)});
}

// The same page read as the store reads it: every row, each number as a number and each text's
// bytes read through (copied), where runBare only asks for their place in the page.
int64_t runBareReadingEvery(sqlite3_stmt *statement, int limit, std::vector<char> &copy)
{
    sqlite3_bind_int64(statement, 1, limit);
    int64_t bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_INTEGER) {
                bytes += sqlite3_column_int64(statement, c) & 1;
                continue;
            }
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
            const int size = sqlite3_column_bytes(statement, c);
            if (size > 0) {
                copy.resize(std::max(copy.size(), size_t(size)));
                std::memcpy(copy.data(), text, size_t(size));
                bytes += size + copy[size_t(size) / 2];
            }
        }
    }
    sqlite3_reset(statement);
    return bytes;
}

// The entries the history holds, counted after each figure: a retention that trimmed the
// generated history would make the figure one of a smaller history than its name says.
int64_t entriesIn(Fixture &f)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(f.bare, "SELECT COUNT(*) FROM clipboard_entries", -1, &statement, nullptr);
    const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

// A copy of the history's file, its log written back first, in a folder of its own beside it.
std::unique_ptr<QTemporaryDir> copyOfHistory(Fixture &f, const QString &name)
{
    exec(f.bare, "PRAGMA wal_checkpoint(TRUNCATE)");
    auto copy = std::make_unique<QTemporaryDir>(
        QFileInfo(f.dir->path()).path() + QStringLiteral("/") + name + QStringLiteral("-XXXXXX"));
    QFile::copy(f.store->databasePath(), copy->filePath(QStringLiteral("murmela.sqlite")));
    return copy;
}

// The main thread's CPU time so far.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Reads the popover's short list every 10 ms once started, as a shown window would; each read's
// time, its wait for the gate included, goes into `readMs`.
void readEvery10ms(QTimer &reads, ClipboardDatabase &db, std::vector<double> &readMs)
{
    reads.setInterval(10);
    QObject::connect(&reads, &QTimer::timeout, [&db, &readMs] {
        QElapsedTimer read;
        read.start();
        benchmark::DoNotOptimize(db.recent(8));
        readMs.push_back(double(read.nsecsElapsed()) / 1e6);
    });
}

// A case that measures the main thread's stretches: real time, `iterations` a repetition, three
// repetitions, their aggregates alone.
benchmark::internal::Benchmark *stretchCase(benchmark::internal::Benchmark *b, int iterations)
{
    return b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

// The longest stretch of `watch` over the runs so far and the main thread's CPU time in it: on a
// loaded machine the stretch is mostly a wait for a core, the CPU time what the code took.
struct Longest
{
    double ms = 0;
    double cpuMs = 0;
    int overAim = 0;

    void take(const murmela::bench::StretchWatch &watch)
    {
        if (watch.longestMs() > ms) {
            ms = watch.longestMs();
            cpuMs = watch.longestCpuMs();
        }
        overAim += watch.overAim();
    }
    void report(benchmark::State &s, const char *overName = "over_16ms") const
    {
        s.counters["longest_stretch_ms"] = ms;
        s.counters["its_cpu_ms"] = cpuMs;
        s.counters[overName] = overAim;
    }
};

void setUp(Fixture &f)
{
    f.words = vocabulary();
    f.searchWord = f.words[17];
    f.dir = std::make_unique<QTemporaryDir>(QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/bench-clipboard-XXXXXX")
            : QDir::temp().filePath(QStringLiteral("bench-clipboard-XXXXXX")));
    // A folder of a home to write the history into and keep (the start measured with a large file).
    const QString into = qEnvironmentVariable("MURMELA_BENCH_CLIPBOARD_INTO");
    f.store = std::make_unique<ClipboardDatabase>(into.isEmpty() ? f.dir->path() : into);
    // Set up as the store's own connection (no connection mutex, 16 MB of pages): with SQLite's
    // defaults the bare plans read their pages through the kernel and take a mutex at each call.
    sqlite3_open_v2(
        f.store->databasePath().toUtf8().constData(), &f.bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(f.bare, 5000);
    exec(f.bare, "PRAGMA cache_size=-16384;");
    exec(f.bare, "BEGIN");
    auto held = std::make_unique<BareCache>();
    auto &cache = held->statements;
    static const char *const apps[]
        = {"Kate", "Firefox", "Konsole", "Thunderbird", "LibreOffice", "Dolphin", "Okular", "Slack", "Signal", "Gimp"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One copy a minute, closer where the history would reach past 25 days: the capture's 30-day
    // retention keeps every generated entry.
    const qint64 spacing = std::clamp<qint64>(25LL * 24 * 3600 / std::max(1, f.entries), 1, 60);
    for (int i = 0; i < f.entries; ++i) {
        const QString text = sentence(f);
        const QString id = QStringLiteral("00000000-0000-7000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        const QString app = QLatin1String(apps[i % 10]);
        std::vector<int64_t> none;
        runBare(f.bare, cache,
            "INSERT INTO clipboard_entries (id, text, text_hash, copied_at, source_app_bundle, source_app_name, "
            "char_count, line_count, content_kind, detected_lang, use_count, is_pinned, is_sensitive, summary, "
            "ai_tags, collection_id) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, NULL, '[]', NULL)",
            {id, text, QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()),
                murmela::ClipboardTimes::write(now.addSecs(-spacing * qint64(i + 10))),
                QStringLiteral("org.example.") + app, app, qint64(text.size()),
                QString::fromLatin1(i % 7 == 0 ? "multiline" : "text"), QString::fromLatin1(i % 3 ? "en" : "de"),
                qint64(i % 5 == 0 ? 1 : 0), qint64(i % 100 == 0 ? 1 : 0)});
        runBare(f.bare, cache,
            "INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name) "
            "VALUES (last_insert_rowid(), ?, ?, ?)",
            {id, text, app});
    }
    held.reset();
    exec(f.bare, "COMMIT");
    exec(f.bare, "ANALYZE");
    // Opened again as at launch: the index is checked and found in step.
    f.store.reset();
    f.store = std::make_unique<ClipboardDatabase>(into.isEmpty() ? f.dir->path() : into);
    std::printf("history of %lld entries, one copy every %lld s\n", static_cast<long long>(entriesIn(f)),
        static_cast<long long>(spacing));
}

template <typename Body> auto counted(Fixture *fp, Body body)
{
    return [fp, body](benchmark::State &s) {
        body(s);
        s.counters["entries"] = double(entriesIn(*fp));
    };
}

void registerAll(Fixture &f)
{
    const std::string size = "/" + std::to_string(f.entries);
    auto *fp = &f;
    // MURMELA_BENCH_REPETITIONS gives more repetitions; with --benchmark_enable_random_interleaving
    // the store's and the bare loop's repetitions take turns.
    static const int repetitions = qEnvironmentVariableIsSet("MURMELA_BENCH_REPETITIONS")
        ? std::max(1, qEnvironmentVariableIntValue("MURMELA_BENCH_REPETITIONS"))
        : 3;
    const auto apply = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(repetitions)->ReportAggregatesOnly(true);
        murmela::bench::addMinimum(b);
    };

    // Each class through the store and bare, each alone and, as "paired/", in turns with the
    // store's (see Paired.h).
    const auto pair = [&](const std::string &name, int iterations, MakeCall store, MakeCall bare) {
        benchmark::RegisterBenchmark(("store/" + name + size).c_str(), counted(fp, loop(store)))
            ->Apply(apply)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(("bare/" + name + size).c_str(), counted(fp, loop(bare)))
            ->Apply(apply)
            ->Iterations(iterations);
        murmela::bench::registerPaired(name + size, repetitions, store, {bare}, [fp](auto body) {
            return counted(fp, std::move(body));
        })->Iterations(iterations);
    };

    // The part of a capture that holds the gate, and the whole capture: the monitor's capture
    // makes the text's checks on a pool thread before it. Each capture is a new text.
    const auto storeCapture = [fp](bool checksBefore) {
        struct Next
        {
            QString text;
            std::optional<murmela::ClipboardTextChecks> checks;
        };
        const auto next = std::make_shared<Next>();
        return PairedCall {[fp, next] {
                               const QString bundle = QStringLiteral("org.example.Kate");
                               const QString name = QStringLiteral("Kate");
                               const double window = ClipboardDatabase::kDedupeWindowSeconds;
                               const auto entry = next->checks
                                   ? fp->store->save(next->text, bundle, name, false, window, *next->checks)
                                   : fp->store->save(next->text, bundle, name, false, window);
                               if (entry)
                                   fp->store->applyRetention(fp->entries, 30);
                               return int64_t(entry ? 1 : 0);
                           },
            [fp, next, checksBefore] {
                next->text = sentence(*fp) + QStringLiteral(" gen%1").arg(++fp->generation);
                next->checks = checksBefore ? std::optional(ClipboardDatabase::checkText(next->text)) : std::nullopt;
            }};
    };
    benchmark::RegisterBenchmark(("store/capture with retention, text checks included" + size).c_str(),
        counted(fp, loop([storeCapture] { return storeCapture(false); })))
        ->Apply(apply)
        ->Iterations(50);
    pair(
        "capture with retention", 50, [storeCapture] { return storeCapture(true); },
        [fp] {
            struct Next
            {
                QString text, id, now, hash;
            };
            const auto next = std::make_shared<Next>();
            const auto cache = std::make_shared<BareCache>();
            return PairedCall {
                [fp, next, cache] {
                    auto &statements = cache->statements;
                    runBare(fp->bare, statements,
                        kColumns + " WHERE e.text_hash = ? AND e.copied_at >= ? ORDER BY e.copied_at DESC LIMIT 1",
                        {next->hash, next->now});
                    runBare(fp->bare, statements,
                        "SELECT e.id, e.text, e.is_pinned FROM clipboard_entries e WHERE e.is_sensitive = 0 "
                        "ORDER BY e.is_pinned DESC, e.copied_at DESC LIMIT ?",
                        {qint64(40)});
                    exec(fp->bare, "BEGIN");
                    runBare(fp->bare, statements,
                        "INSERT INTO clipboard_entries (id, text, text_hash, copied_at, source_app_bundle, "
                        "source_app_name, char_count, line_count, content_kind, detected_lang, use_count, "
                        "is_pinned, is_sensitive, summary, ai_tags, collection_id) VALUES (?, ?, ?, ?, ?, ?, "
                        "?, 1, 'text', 'en', 0, 0, 0, NULL, '[]', NULL)",
                        {next->id, next->text, next->hash, next->now, QStringLiteral("org.example.Kate"),
                            QStringLiteral("Kate"), qint64(next->text.size())});
                    runBare(fp->bare, statements,
                        "INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name) VALUES "
                        "(last_insert_rowid(), ?, ?, ?)",
                        {next->id, next->text, QStringLiteral("Kate")});
                    exec(fp->bare, "COMMIT");
                    runBare(fp->bare, statements, kColumns + " WHERE e.id = ? LIMIT 1", {next->id});
                    exec(fp->bare, "BEGIN");
                    std::vector<int64_t> old;
                    runBare(fp->bare, statements,
                        "SELECT rowid FROM clipboard_entries WHERE copied_at < ? AND is_pinned = 0",
                        {murmela::ClipboardTimes::write(QDateTime::currentDateTimeUtc().addDays(-30))}, &old);
                    std::vector<int64_t> count;
                    // The history's size from the kept counts, as the store takes it.
                    runBare(fp->bare, statements,
                        "SELECT COALESCE(SUM(entries), 0) FROM clipboard_facet_counts WHERE facet = 'kind'", {},
                        &count);
                    std::vector<int64_t> beyond;
                    if (!count.empty() && count[0] > fp->entries)
                        runBare(fp->bare, statements,
                            "SELECT rowid, is_pinned FROM clipboard_entries ORDER BY copied_at ASC LIMIT ?",
                            {qint64(count[0] - fp->entries)}, &beyond);
                    for (const int64_t rowid : beyond) {
                        runBare(fp->bare, statements, "DELETE FROM clipboard_fts WHERE rowid = ?", {qint64(rowid)});
                        runBare(fp->bare, statements, "DELETE FROM clipboard_entries WHERE rowid = ?", {qint64(rowid)});
                    }
                    exec(fp->bare, "COMMIT");
                    return int64_t(1);
                },
                [fp, next] {
                    next->text = sentence(*fp) + QStringLiteral(" bare%1").arg(++fp->generation);
                    next->id = QStringLiteral("bare-%1").arg(fp->generation);
                    next->now = murmela::ClipboardTimes::write(QDateTime::currentDateTimeUtc());
                    // The text's own hash, as the store looks it up and writes it: a hash lands
                    // anywhere in its index, where one constant key would meet the same page each
                    // time. The text's other checks are made too, as before the store's capture on
                    // the gate: their tables pass through the caches the statements then find.
                    next->hash = ClipboardDatabase::checkText(next->text).hash;
                }};
        });

    // What a capture derives from the text before it writes: the hash, the kind and the language.
    benchmark::RegisterBenchmark(("store/capture's text checks" + size).c_str(),
        counted(fp,
            [fp](benchmark::State &s) {
                for (auto _ : s) {
                    s.PauseTiming();
                    const QString text = sentence(*fp);
                    s.ResumeTiming();
                    benchmark::DoNotOptimize(murmela::ClipboardContentDetector::hash(text));
                    benchmark::DoNotOptimize(murmela::ClipboardContentDetector::detectKind(text));
                    benchmark::DoNotOptimize(murmela::ClipboardContentDetector::detectLanguage(text));
                }
            }))
        ->Apply(apply)
        ->Iterations(50);

    for (const int limit : {100, kListLimit}) {
        pair(
            "search, first " + std::to_string(limit), 20,
            [fp, limit] {
                return PairedCall {[fp, limit] {
                    return int64_t(fp->store
                                       ->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest,
                                           fp->searchWord.left(4), limit)
                                       .size());
                }};
            },
            [fp, limit] {
                const auto cache = std::make_shared<BareCache>();
                const QString match = QStringLiteral("\"%1\"*").arg(fp->searchWord.left(4));
                return PairedCall {[fp, limit, cache, match] {
                    auto &statements = cache->statements;
                    // The store's choice: walk the list order for a common word, else join the matches.
                    std::vector<int64_t> count;
                    runBare(fp->bare, statements,
                        "SELECT COALESCE(SUM(entries), 0) FROM clipboard_facet_counts WHERE facet = 'kind'", {},
                        &count);
                    const auto threshold = int64_t(std::ceil(std::sqrt(double(limit) * double(count.at(0)) / 4.0)));
                    std::vector<int64_t> matches;
                    runBare(fp->bare, statements,
                        "SELECT COUNT(*) FROM (SELECT 1 FROM clipboard_fts WHERE text MATCH ? LIMIT ?)",
                        {match, qint64(threshold)}, &matches);
                    if (threshold < count.at(0) && matches.at(0) >= threshold)
                        return runBare(fp->bare, statements,
                            kColumns
                                + " INDEXED BY idx_clipboard_pinned WHERE e.is_sensitive = 0 AND e.rowid IN "
                                  "(SELECT rowid FROM clipboard_fts WHERE text MATCH ?) ORDER BY e.is_pinned DESC, "
                                  "e.copied_at DESC LIMIT ?",
                            {match, qint64(limit)});
                    return runBare(fp->bare, statements,
                        kColumns
                            + " INNER JOIN clipboard_fts f ON f.rowid = e.rowid WHERE e.is_sensitive = 0 AND "
                              "f.text MATCH ? ORDER BY e.is_pinned DESC, e.copied_at DESC LIMIT ?",
                        {match, qint64(limit)});
                }};
            });
    }

    benchmark::RegisterBenchmark(("store/reload of 2,000" + size).c_str(),
        counted(fp,
            [fp](benchmark::State &s) {
                for (auto _ : s)
                    benchmark::DoNotOptimize(fp->store->snapshot(
                        ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, {}, kListLimit, 12, 8));
            }))
        ->Apply(apply)
        ->Iterations(20);
    benchmark::RegisterBenchmark(("bare/reload of 2,000" + size).c_str(),
        counted(fp,
            [fp](benchmark::State &s) {
                BareCache held;
                auto &cache = held.statements;
                for (auto _ : s) {
                    runBareListing(fp->bare, cache);
                    runBare(fp->bare, cache,
                        "SELECT content_kind, COUNT(*), SUM(is_pinned <> 0), SUM(use_count > 0) FROM clipboard_entries "
                        "INDEXED BY idx_clipboard_facets GROUP BY content_kind",
                        {});
                    runBare(fp->bare, cache,
                        "SELECT source_app_name, source_app_bundle, COUNT(*) AS c FROM clipboard_entries WHERE "
                        "source_app_name IS NOT NULL AND source_app_name != '' GROUP BY source_app_name, "
                        "source_app_bundle "
                        "ORDER BY c DESC LIMIT ?",
                        {qint64(12)});
                    runBare(fp->bare, cache,
                        "SELECT detected_lang, COUNT(*) AS c FROM clipboard_entries WHERE detected_lang IS NOT NULL "
                        "AND "
                        "detected_lang != '' GROUP BY detected_lang ORDER BY c DESC LIMIT ?",
                        {qint64(8)});
                    runBare(fp->bare, cache,
                        "SELECT c.id, c.slug, c.name, c.kind, c.icon, c.created_at, n.c FROM clipboard_collections c "
                        "JOIN "
                        "(SELECT collection_id, COUNT(*) AS c FROM clipboard_entries WHERE collection_id IS NOT NULL "
                        "GROUP "
                        "BY "
                        "collection_id) n ON n.collection_id = c.id ORDER BY c.name COLLATE NOCASE",
                        {});
                    runBare(fp->bare, cache,
                        "SELECT COUNT(*), COALESCE(SUM(char_count), 0), MIN(copied_at) FROM clipboard_entries INDEXED "
                        "BY "
                        "idx_clipboard_facets",
                        {});
                }
            }))
        ->Apply(apply)
        ->Iterations(20);

    // The same reload with the counts read from the table the store keeps them in, and the
    // listing alone: the store's rows turned into entries against the bare loop.
    benchmark::RegisterBenchmark(("bare/reload of 2,000, kept counts" + size).c_str(),
        counted(fp,
            [fp](benchmark::State &s) {
                BareCache held;
                auto &cache = held.statements;
                for (auto _ : s) {
                    runBareListing(fp->bare, cache);
                    runBare(fp->bare, cache,
                        "SELECT version FROM clipboard_index_state WHERE name = 'clipboard_facets'", {});
                    runBare(fp->bare, cache,
                        "SELECT value, entries, pinned, used FROM clipboard_facet_counts WHERE facet = 'kind' AND "
                        "entries > 0",
                        {});
                    runBare(fp->bare, cache,
                        "SELECT value, detail, entries FROM clipboard_facet_counts WHERE facet = 'app' AND entries > 0 "
                        "ORDER BY entries DESC, value, detail LIMIT ?",
                        {qint64(12)});
                    runBare(fp->bare, cache,
                        "SELECT value, entries FROM clipboard_facet_counts WHERE facet = 'lang' AND entries > 0 "
                        "ORDER BY entries DESC, value LIMIT ?",
                        {qint64(8)});
                    runBare(fp->bare, cache,
                        "SELECT c.id, c.slug, c.name, c.kind, c.icon, c.created_at, n.entries FROM "
                        "clipboard_collections c JOIN clipboard_facet_counts n ON n.facet = 'collection' AND "
                        "n.value = c.id AND n.entries > 0 ORDER BY c.name COLLATE NOCASE",
                        {});
                    runBare(fp->bare, cache,
                        "SELECT COALESCE(SUM(entries), 0), COALESCE(SUM(characters), 0), (SELECT MIN(copied_at) FROM "
                        "clipboard_entries) FROM clipboard_facet_counts WHERE facet = 'kind'",
                        {});
                }
            }))
        ->Apply(apply)
        ->Iterations(20);
    for (const int limit : {kListLimit, 100}) {
        const std::string name = limit == kListLimit ? "listing of 2,000" : "listing of 100";
        const int iterations = limit == kListLimit ? 20 : 400;
        const MakeCall store = [fp, limit] {
            return PairedCall {[fp, limit] {
                return int64_t(
                    fp->store->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, {}, limit).size());
            }};
        };
        pair(name, iterations, store, [fp, limit] {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(fp->bare, kListing.c_str(), -1, &statement, nullptr);
            const std::shared_ptr<sqlite3_stmt> held(statement, sqlite3_finalize);
            const auto copy = std::make_shared<std::vector<char>>();
            if (!held)
                return PairedCall {{}, {}, sqlite3_errmsg(fp->bare)};
            return PairedCall {[held, limit, copy] { return runBareReadingEvery(held.get(), limit, *copy); }};
        });
        // The former bare plan, which leaves the texts' bytes unread, in turns with the store too.
        murmela::bench::registerPaired(name + ", texts unread" + size, repetitions, store, {[fp, limit] {
            const auto cache = std::make_shared<BareCache>();
            return PairedCall {[fp, limit, cache] {
                runBareListing(fp->bare, cache->statements, limit);
                return int64_t(limit);
            }};
        }},
            [fp](auto body) { return counted(fp, std::move(body)); })
            ->Iterations(iterations);
    }

    // The first start with the history over the default maximum of 500: a copy of the history
    // opened as at launch and trimmed to 500 entries while the main thread reads the popover's
    // short list every 10 ms, as a shown window would; the longest stretch between two turns of
    // its event loop, the stretches over 16 ms and the reads' times (their waits for the gate
    // included), against the same trim run on the main thread in one call, and against the
    // reads alone for 30 s without a trim: the stretches the loaded machine gives by itself.
    enum class Trim { oneCall, steps, none };
    for (const Trim trim : {Trim::oneCall, Trim::steps, Trim::none}) {
        const char *const kind = trim == Trim::oneCall ? "start/trim to 500, one call on the main thread"
            : trim == Trim::steps                      ? "start/trim to 500, in steps"
                                                       : "start/no trim, the reads alone for 30 s";
        benchmark::RegisterBenchmark((kind + size).c_str(),
            [fp, trim](benchmark::State &s) {
                double longest = 0;
                std::vector<double> readMs;
                int overAim = 0;
                int64_t removed = 0;
                for (auto _ : s) {
                    s.PauseTiming();
                    const auto copy = copyOfHistory(*fp, QStringLiteral("bench-trim"));
                    auto started = std::make_unique<ClipboardDatabase>(copy->path());
                    const int64_t before = std::max<int64_t>(0, started->count());
                    QTimer reads;
                    readEvery10ms(reads, *started, readMs);
                    s.ResumeTiming();
                    murmela::bench::StretchWatch watch;
                    reads.start();
                    if (trim == Trim::oneCall) {
                        QApplication::processEvents();
                        started->applyRetention(500, 30);
                        QApplication::processEvents();
                    } else {
                        QEventLoop loop;
                        bool done = false;
                        auto trimming = [&]() -> QCoro::Task<void> {
                            auto steps = started->trimAsync(500, 30);
                            co_await std::move(steps);
                            done = true;
                            loop.quit();
                        };
                        std::optional<QCoro::Task<void>> running;
                        if (trim == Trim::steps)
                            running.emplace(trimming());
                        else
                            QTimer::singleShot(30000, &loop, [&] {
                                done = true;
                                loop.quit();
                            });
                        if (!done)
                            loop.exec();
                    }
                    reads.stop();
                    QApplication::processEvents();
                    longest = std::max(longest, watch.longestMs());
                    overAim += watch.overAim();
                    removed = before - started->count();
                    s.PauseTiming();
                    started.reset();
                    s.ResumeTiming();
                }
                s.counters["longest_stretch_ms"] = longest;
                s.counters["over_16ms"] = overAim;
                // The longest read, and the time that one read in a hundred takes longer than.
                std::sort(readMs.begin(), readMs.end());
                s.counters["longest_read_ms"] = readMs.empty() ? 0 : readMs.back();
                s.counters["read_p99_ms"] = readMs.empty() ? 0 : readMs[readMs.size() * 99 / 100];
                s.counters["removed"] = double(removed);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }

    // The library window on the main thread: built, shown and laid out with its first page of
    // rows over the application's long-lived store, after the history changed while it was
    // closed (so the opening reloads); then one keystroke typed into its search field, the list
    // and counts redrawn.
    benchmark::RegisterBenchmark(("library/open window" + size).c_str(),
        counted(fp,
            [fp](benchmark::State &s) {
                murmela::ClipboardStore store(*fp->store, nullptr, {});
                for (auto _ : s) {
                    s.PauseTiming();
                    murmela::NotificationCenter::shared().post(QStringLiteral("murmela.clipboardDidChange"));
                    QApplication::processEvents();
                    s.ResumeTiming();
                    murmela::ClipboardLibraryView view(store, {});
                    view.resize(960, 620);
                    view.show();
                    QApplication::processEvents();
                    benchmark::DoNotOptimize(view.width());
                }
            }))
        ->Apply(apply)
        ->Iterations(5);
    benchmark::RegisterBenchmark(("library/search keystroke" + size).c_str(),
        counted(fp,
            [fp](benchmark::State &s) {
                murmela::ClipboardStore store(*fp->store, nullptr, {});
                murmela::ClipboardLibraryView view(store, {});
                view.resize(960, 620);
                view.show();
                QApplication::processEvents();
                const QString typed = fp->searchWord.left(2);
                const QChar next = fp->searchWord.at(2);
                for (auto _ : s) {
                    s.PauseTiming();
                    view.searchField()->clear();
                    QTest::keyClicks(view.searchField(), typed);
                    QApplication::processEvents();
                    s.ResumeTiming();
                    QTest::keyClick(view.searchField(), next.toLatin1());
                    QApplication::processEvents();
                }
            }))
        ->Apply(apply)
        ->Iterations(5);

    // The main thread's longest stretch between two turns of its event loop (StretchWatch) for
    // what the user does in the window: a word of the search typed a key at a time, each key's
    // rows waited for; and the window opened after the history changed while it was closed, its
    // rows waited for. The aim: none over 16 ms.
    const auto settle = [](murmela::ClipboardStore &store) {
        while (store.pendingReloads() > 0)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
    };
    stretchCase(benchmark::RegisterBenchmark(("library/search typed a key at a time, longest stretch" + size).c_str(),
                    [fp, settle](benchmark::State &s) {
                        murmela::ClipboardStore store(*fp->store, nullptr, {});
                        murmela::ClipboardLibraryView view(store, {});
                        view.resize(960, 620);
                        view.show();
                        settle(store);
                        Longest longest;
                        for (auto _ : s) {
                            view.searchField()->clear();
                            settle(store);
                            murmela::bench::StretchWatch watch;
                            for (const QChar key : fp->searchWord.left(5)) {
                                QTest::keyClick(view.searchField(), key.toLatin1());
                                settle(store);
                            }
                            longest.take(watch);
                        }
                        longest.report(s);
                    }),
        5);
    // A window opened after the history changed while it was closed, its rows waited for; what
    // `prepare` does before, outside the watch.
    using Prepare = std::function<void(murmela::ClipboardStore &, benchmark::State &)>;
    const auto openedAfterAChange = [fp, settle](auto open, Prepare prepare = {}) {
        return [fp, settle, open, prepare](benchmark::State &s) {
            murmela::ClipboardStore store(*fp->store, nullptr, {});
            settle(store);
            if (prepare)
                prepare(store, s);
            Longest longest;
            for (auto _ : s) {
                murmela::NotificationCenter::shared().post(QStringLiteral("murmela.clipboardDidChange"));
                QApplication::processEvents();
                murmela::bench::StretchWatch watch;
                QApplication::processEvents();
                open(store, [&] {
                    settle(store);
                    longest.take(watch);
                });
                QApplication::processEvents();
            }
            longest.report(s);
        };
    };
    // The window's first opening in the process, after the one-off loads the application makes on
    // idle turns before it (MURMELA_BENCH_CLIPBOARD_UNPREPARED=1 leaves them to the opening, as
    // before), the font database read as the tray's start reads it. Valid run alone
    // (--benchmark_filter), as the first window the process opens.
    const auto openWindow = [](murmela::ClipboardStore &store, const auto &shown) {
        murmela::ClipboardLibraryView view(store, {});
        view.resize(960, 620);
        view.show();
        shown();
    };
    benchmark::RegisterBenchmark(("library/first open in the process, longest stretch" + size).c_str(),
        openedAfterAChange(openWindow,
            [](murmela::ClipboardStore &, benchmark::State &s) {
                (void)QFontMetrics(QApplication::font()).height();
                double longestStep = 0;
                double preparingCpu = 0;
                if (!qEnvironmentVariableIsSet("MURMELA_BENCH_CLIPBOARD_UNPREPARED")) {
                    for (const auto &step : murmela::ClipboardLibraryView::firstOpenSteps()) {
                        murmela::bench::StretchWatch watch;
                        const double before = threadCpuMs();
                        step();
                        QApplication::processEvents();
                        preparingCpu += threadCpuMs() - before;
                        longestStep = std::max(longestStep, watch.longestMs());
                    }
                }
                s.counters["longest_preparing_step_ms"] = longestStep;
                // What the idle turns before cost at every start, whether the window is opened or not.
                s.counters["preparing_cpu_ms"] = preparingCpu;
            }))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(1);
    stretchCase(benchmark::RegisterBenchmark(
                    ("library/open window, longest stretch" + size).c_str(), openedAfterAChange(openWindow)),
        5);
    // The HUD's popover, built and shown.
    stretchCase(benchmark::RegisterBenchmark(("popover/open, longest stretch" + size).c_str(),
                    openedAfterAChange([](murmela::ClipboardStore &store, const auto &shown) {
                        murmela::ClipboardPopoverView popover(store, {});
                        popover.show();
                        shown();
                    })),
        5);

    // The first start after the entries came in without their full-text rows (an import, a
    // restored file): a copy of the history without its index, opened as at launch, its index made
    // again while the main thread reads the popover's short list every 10 ms; the longest stretch
    // between two turns of its event loop and the longest read (its wait for the gate included).
    // The aim: none over 50 ms.
    stretchCase(benchmark::RegisterBenchmark(("start/index made again after an import" + size).c_str(),
                    [fp](benchmark::State &s) {
                        double longest = 0;
                        std::vector<double> readMs;
                        int overAim = 0;
                        for (auto _ : s) {
                            s.PauseTiming();
                            const auto copy = copyOfHistory(*fp, QStringLiteral("bench-import"));
                            {
                                sqlite3 *db = nullptr;
                                sqlite3_open_v2(copy->filePath(QStringLiteral("murmela.sqlite")).toUtf8().constData(),
                                    &db, SQLITE_OPEN_READWRITE, nullptr);
                                exec(db, "DROP TABLE clipboard_fts");
                                sqlite3_close_v2(db);
                            }
                            auto started = std::make_unique<ClipboardDatabase>(
                                copy->path(), ClipboardDatabase::OpenMode::startup);
                            QTimer reads;
                            readEvery10ms(reads, *started, readMs);
                            s.ResumeTiming();
                            murmela::bench::StretchWatch watch(50);
                            reads.start();
                            QEventLoop loop;
                            auto maintaining = [&]() -> QCoro::Task<void> {
                                auto task = started->runOpenMaintenanceAsync();
                                co_await std::move(task);
                                loop.quit();
                            };
                            auto running = maintaining();
                            if (!running.isReady())
                                loop.exec();
                            reads.stop();
                            QApplication::processEvents();
                            longest = std::max(longest, watch.longestMs());
                            overAim += watch.overAim();
                            s.PauseTiming();
                            started.reset();
                            s.ResumeTiming();
                        }
                        s.counters["longest_stretch_ms"] = longest;
                        s.counters["over_50ms"] = overAim;
                        s.counters["longest_read_ms"]
                            = readMs.empty() ? 0 : *std::max_element(readMs.begin(), readMs.end());
                    }),
        1);

    // The same start as the application makes it: the shared store made at once, the popover
    // shown, and a copy announced every 50 ms while the index is made again, each reloading the
    // watched store and the popover's lists. The aim: no stretch over 50 ms.
    stretchCase(
        benchmark::RegisterBenchmark(("start/index made again after an import, store and popover" + size).c_str(),
            [fp](benchmark::State &s) {
                Longest longest;
                for (auto _ : s) {
                    s.PauseTiming();
                    const auto copy = copyOfHistory(*fp, QStringLiteral("bench-import"));
                    {
                        sqlite3 *db = nullptr;
                        sqlite3_open_v2(copy->filePath(QStringLiteral("murmela.sqlite")).toUtf8().constData(), &db,
                            SQLITE_OPEN_READWRITE, nullptr);
                        exec(db, "DROP TABLE clipboard_fts");
                        sqlite3_close_v2(db);
                    }
                    auto started
                        = std::make_unique<ClipboardDatabase>(copy->path(), ClipboardDatabase::OpenMode::startup);
                    s.ResumeTiming();
                    murmela::bench::StretchWatch watch(50);
                    QEventLoop loop;
                    bool done = false;
                    auto maintaining = [&]() -> QCoro::Task<void> {
                        auto task = started->runOpenMaintenanceAsync();
                        co_await std::move(task);
                        done = true;
                        loop.quit();
                    };
                    auto running = maintaining();
                    {
                        murmela::ClipboardStore store(*started, nullptr, {});
                        murmela::ClipboardPopoverView popover(store, {});
                        popover.show();
                        QTimer copies;
                        copies.setInterval(50);
                        QObject::connect(&copies, &QTimer::timeout, [] {
                            murmela::NotificationCenter::shared().post(QStringLiteral("murmela.clipboardDidChange"));
                        });
                        copies.start();
                        if (!done)
                            loop.exec();
                        copies.stop();
                        while (store.pendingReloads() > 0)
                            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
                        QApplication::processEvents();
                    }
                    longest.take(watch);
                    s.PauseTiming();
                    started.reset();
                    s.ResumeTiming();
                }
                longest.report(s, "over_50ms");
            }),
        1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString sizes = qEnvironmentVariable("MURMELA_BENCH_CLIPBOARD", QStringLiteral("1000,10000,100000"));
    for (const QString &size : sizes.split(u',', Qt::SkipEmptyParts)) {
        auto fixture = std::make_unique<Fixture>();
        fixture->entries = size.toInt();
        setUp(*fixture);
        registerAll(*fixture);
        g_fixtures.push_back(std::move(fixture));
    }

    murmela::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios("median, ms");
    for (auto &fixture : g_fixtures) {
        fixture->store.reset();
        sqlite3_close_v2(fixture->bare);
    }
    g_fixtures.clear();
    benchmark::Shutdown();
    return 0;
}
