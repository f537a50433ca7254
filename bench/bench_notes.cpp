// The notes store's hot reads at 100,000 notes, through the store and bare.
//
// A generated store of 100,000 notes of about 50 words each (3 % in the trash, 1 % pinned, 2 %
// with an open checklist line, a few created today) in four folders, two tags. Each store call
// (gate, statement building, the folder subtree, rows turned into NoteItem with their dates,
// checklists and tag ids) is set against the same statement run straight on a second connection
// to the same file, stepping every row and reading every column. The file sits on tmpfs when
// there is one. MURMELA_BENCH_NOTES sets the number of notes. The sync benchmarks ("sync/") time
// the full export, its JSON, the import of the whole set and deltas of 1,000 notes on that store.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "RatioReporter.h"
#include "base/Dates.h"
#include "notes/database/NotesDatabase.h"

namespace {

using murmela::NoteItem;
using murmela::NotesDatabase;
using murmela::NotesSmartCollection;
using murmela::NotesSyncPayload;
using Query = NotesDatabase::NotesListQuery;

constexpr int kPageSize = 100;

// The statements the store runs for each read, with their binds, for the bare runs.
const char *const kColumns
    = "SELECT n.id, n.folder_id, n.title, n.body, n.pinned, n.created_at, n.updated_at, n.checklist_json, "
      "n.blocks_json, (SELECT group_concat(l.tag_id, char(31)) FROM note_tag_links l WHERE l.note_id = n.id)\n"
      "FROM notes n\nWHERE n.deleted_at IS NULL";
const char *const kOrder = " ORDER BY n.pinned DESC, n.updated_at DESC, n.id DESC LIMIT 100";

// A page whose conditions pick rows out of the list order: their keys are sorted first, and only
// the page's rows are read whole.
std::string sortedPage(const std::string &conditions)
{
    return std::string(kColumns).replace(std::string(kColumns).find("\nWHERE n.deleted_at IS NULL"), 28,
               "\nWHERE n.rowid IN (SELECT n.rowid FROM notes n WHERE n.deleted_at IS NULL")
        + conditions + kOrder + ") ORDER BY n.pinned DESC, n.updated_at DESC, n.id DESC";
}
const char *const kAfter = " AND (n.pinned, n.updated_at, n.id) < (?, ?, ?)";

struct Fixture
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<NotesDatabase> store;
    sqlite3 *bare = nullptr;
    QString workID, projectsID, meetingsID, personalID;
    QString urgentID;
    // The last note of each first page, for the next pages.
    std::map<std::string, NotesDatabase::PageCursor> cursors;
    QString prefix1, prefix2, prefix3;
    int notes = 100000;
    double rebuildSeconds = 0;
};

Fixture *g = nullptr;

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        std::fprintf(stderr, "setup failed: %s\n", message ? message : "");
    sqlite3_free(message);
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

using Bind = std::variant<qint64, QString>;

// Runs one statement bare: prepare (cached by the caller's statement), bind, step every row and
// read every column's text.
int64_t runBare(sqlite3_stmt *statement, const std::vector<Bind> &binds)
{
    int index = 1;
    for (const Bind &bind : binds) {
        if (const auto *number = std::get_if<qint64>(&bind))
            sqlite3_bind_int64(statement, index, *number);
        else
            bindText(statement, index, std::get<QString>(bind));
        ++index;
    }
    int64_t bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_column_text(statement, c);
            bytes += sqlite3_column_bytes(statement, c);
        }
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return bytes;
}

void bare(benchmark::State &state, const std::string &sql, const std::vector<Bind> &binds)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(g->bare, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g->bare));
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = runBare(statement, binds);
    state.counters["bytes"] = double(bytes);
    sqlite3_finalize(statement);
}

std::vector<Bind> cursorBinds(const NotesDatabase::PageCursor &cursor)
{
    return {qint64(cursor.pinned ? 1 : 0), NotesDatabase::timestampText(cursor.updatedAt), cursor.id};
}

// The subtree's page: each folder's page read from its own index, merged.
std::string subtree(bool next)
{
    std::string arm = "SELECT rowid FROM (SELECT rowid FROM notes WHERE folder_id = ? AND deleted_at IS NULL";
    if (next)
        arm += " AND (pinned, updated_at, id) < (?, ?, ?)";
    arm += " ORDER BY pinned DESC, updated_at DESC, id DESC LIMIT ?)";
    return " AND n.rowid IN (" + arm + " UNION ALL " + arm + " UNION ALL " + arm + ")";
}

std::vector<Bind> cursorBinds(const NotesDatabase::PageCursor &cursor);

std::vector<Bind> subtreeBinds(const NotesDatabase::PageCursor *cursor = nullptr)
{
    std::vector<Bind> binds;
    for (const QString &id : {g->workID, g->projectsID, g->meetingsID}) {
        binds.push_back(id);
        if (cursor) {
            const auto more = cursorBinds(*cursor);
            binds.insert(binds.end(), more.begin(), more.end());
        }
        binds.push_back(qint64(kPageSize));
    }
    return binds;
}

const char *const kTagCount = "SELECT count(*) FROM (SELECT 1 FROM note_tag_links WHERE tag_id = ? LIMIT ?)";
const char *const kDenseTag = " AND EXISTS (SELECT 1 FROM note_tag_links l WHERE l.note_id = n.id AND l.tag_id = ?)";
const char *const kSparseTag
    = " AND n.rowid IN (SELECT t.rowid FROM note_tag_links l JOIN notes t ON t.id = l.note_id WHERE l.tag_id = ?)";
const char *const kSearchCount = "SELECT count(*) FROM (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? LIMIT ?)";
const char *const kDenseSearch
    = " AND EXISTS (SELECT 1 FROM notes_fts f WHERE notes_fts MATCH ? AND f.rowid = n.rowid)";
const char *const kSparseSearch = " AND n.rowid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?)";

// The bare run of a filtered page: the density probe, then the statement it picks.
void bareFiltered(benchmark::State &state, const std::string &prefix, const char *countSql, const char *denseClause,
    const char *sparseClause, const QString &bind, const std::string &suffix, std::vector<Bind> more)
{
    more.insert(more.begin(), bind);
    const std::string denseSql = prefix + denseClause + suffix;
    const std::string sparseSql = sortedPage(sparseClause + suffix.substr(0, suffix.find(" ORDER BY")));
    sqlite3_stmt *count = nullptr;
    sqlite3_stmt *dense = nullptr;
    sqlite3_stmt *sparse = nullptr;
    sqlite3_prepare_v2(g->bare, countSql, -1, &count, nullptr);
    sqlite3_prepare_v2(g->bare, denseSql.c_str(), -1, &dense, nullptr);
    sqlite3_prepare_v2(g->bare, sparseSql.c_str(), -1, &sparse, nullptr);
    int64_t bytes = 0;
    for (auto _ : state) {
        bindText(count, 1, bind);
        sqlite3_bind_int64(count, 2, NotesDatabase::kDenseMatches);
        const bool many
            = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) >= NotesDatabase::kDenseMatches;
        sqlite3_reset(count);
        bytes = runBare(many ? dense : sparse, more);
    }
    state.counters["bytes"] = double(bytes);
    sqlite3_finalize(count);
    sqlite3_finalize(dense);
    sqlite3_finalize(sparse);
}

template <typename... V> std::vector<Bind> join(std::vector<Bind> a, const V &...rest)
{
    (a.insert(a.end(), rest.begin(), rest.end()), ...);
    return a;
}

// Store reads.

void store(benchmark::State &state, Query query, const char *cursorKey = nullptr)
{
    if (cursorKey)
        query.after = g->cursors.at(cursorKey);
    size_t rows = 0;
    for (auto _ : state)
        rows = g->store->fetchNotesListSync(query).notes.size();
    state.counters["rows"] = double(rows);
}

Query allNotes()
{
    Query query;
    query.pageSize = kPageSize;
    return query;
}

Query folder()
{
    Query query = allNotes();
    query.folderID = g->workID;
    return query;
}

Query tag()
{
    Query query = allNotes();
    query.tagID = g->urgentID;
    return query;
}

Query search(const QString &text)
{
    Query query = allNotes();
    query.searchText = text;
    return query;
}

Query smart(NotesSmartCollection collection)
{
    Query query = allNotes();
    query.smartCollection = collection;
    return query;
}

void registerAll()
{
    const auto standard = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
    };
    const auto pair = [standard](const std::string &name, auto storeBody, auto bareBody,
                          void (*configure)(benchmark::internal::Benchmark *) = nullptr) {
        const auto apply = configure ? configure : +standard;
        benchmark::RegisterBenchmark(("store/" + name).c_str(), storeBody)->Apply(apply);
        benchmark::RegisterBenchmark(("bare/" + name).c_str(), bareBody)->Apply(apply);
    };
    const std::string columns = kColumns;
    pair(
        "page all, first", [](benchmark::State &s) { store(s, allNotes()); },
        [columns](benchmark::State &s) { bare(s, columns + kOrder, {}); });
    pair(
        "page all, next", [](benchmark::State &s) { store(s, allNotes(), "all"); },
        [columns](benchmark::State &s) { bare(s, columns + kAfter + kOrder, cursorBinds(g->cursors.at("all"))); });
    pair(
        "page folder subtree, first", [](benchmark::State &s) { store(s, folder()); },
        [columns](benchmark::State &s) { bare(s, sortedPage(subtree(false)), subtreeBinds()); });
    pair(
        "page folder subtree, next", [](benchmark::State &s) { store(s, folder(), "folder"); },
        [columns](benchmark::State &s) {
            const auto cursor = g->cursors.at("folder");
            bare(s, sortedPage(subtree(true) + kAfter), join(subtreeBinds(&cursor), cursorBinds(cursor)));
        });
    pair(
        "page tag, first", [](benchmark::State &s) { store(s, tag()); },
        [columns](benchmark::State &s) {
            bareFiltered(s, columns, kTagCount, kDenseTag, kSparseTag, g->urgentID, kOrder, {});
        });
    pair(
        "page tag, next", [](benchmark::State &s) { store(s, tag(), "tag"); },
        [columns](benchmark::State &s) {
            bareFiltered(s, columns, kTagCount, kDenseTag, kSparseTag, g->urgentID, std::string(kAfter) + kOrder,
                cursorBinds(g->cursors.at("tag")));
        });
    for (const QString *prefix : {&g->prefix1, &g->prefix2, &g->prefix3}) {
        const QString text = *prefix;
        pair(
            "search \"" + text.toStdString() + "\", first page",
            [text](benchmark::State &s) { store(s, search(text)); },
            [columns, text](benchmark::State &s) {
                bareFiltered(s, columns, kSearchCount, kDenseSearch, kSparseSearch, NotesDatabase::ftsPrefixQuery(text),
                    kOrder, {});
            });
    }
    pair(
        "smart pinned", [](benchmark::State &s) { store(s, smart(NotesSmartCollection::pinned)); },
        [columns](benchmark::State &s) { bare(s, columns + " AND n.pinned <> 0" + kOrder, {}); });
    pair(
        "smart open tasks", [](benchmark::State &s) { store(s, smart(NotesSmartCollection::openTasks)); },
        [columns](benchmark::State &s) {
            bare(s,
                columns
                    + " AND n.checklist_json <> '[]' AND CASE WHEN json_valid(n.checklist_json) THEN EXISTS (SELECT 1 "
                      "FROM json_each(n.checklist_json) j WHERE json_type(j.value, '$.checked') = 'false' AND "
                      "length(trim(json_extract(j.value, '$.text'))) > 0) ELSE 0 END"
                    + kOrder,
                {});
        });
    pair(
        "smart today", [](benchmark::State &s) { store(s, smart(NotesSmartCollection::voiceToday)); },
        [columns](benchmark::State &s) {
            const QDateTime start = QDate::currentDate().startOfDay();
            bare(s, sortedPage(" AND n.created_at >= ? AND n.created_at < ?"),
                {NotesDatabase::timestampText(start.addDays(-1)), NotesDatabase::timestampText(start.addDays(2))});
        });
    pair(
        "tags used in folder subtree",
        [](benchmark::State &s) {
            size_t rows = 0;
            for (auto _ : s)
                rows = g->store->tagsUsedInFolder(g->workID).size();
            s.counters["rows"] = double(rows);
        },
        [](benchmark::State &s) {
            bare(s,
                "SELECT t.id, t.slug, t.display_name, t.anchor_folder_id, t.updated_at FROM note_tags t "
                "WHERE t.deleted_at IS NULL AND EXISTS (SELECT 1 FROM note_tag_links l JOIN notes n ON n.id = "
                "l.note_id WHERE l.tag_id = t.id AND n.deleted_at IS NULL AND n.folder_id IN (?,?,?)) ORDER BY t.slug "
                "COLLATE NOCASE",
                {g->workID, g->projectsID, g->meetingsID});
        });
    const auto once = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
    };
    // What start-up waits for on the main thread; the maintenance follows on the gate's thread.
    pair(
        "open at start-up, nothing changed",
        [](benchmark::State &s) {
            for (auto _ : s) {
                g->store.reset();
                g->store = std::make_unique<NotesDatabase>(
                    QString(), NotesDatabase::Hooks {}, NotesDatabase::OpenMode::startup);
            }
        },
        [](benchmark::State &s) {
            for (auto _ : s) {
                sqlite3 *db = nullptr;
                sqlite3_open_v2(g->store->databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                exec(db, "PRAGMA journal_mode=WAL; SELECT count(*) FROM sqlite_master;");
                sqlite3_close_v2(db);
            }
        },
        once);
    benchmark::RegisterBenchmark("store/open maintenance, nothing changed", [](benchmark::State &s) {
        for (auto _ : s)
            g->store->runOpenMaintenance();
    })->Apply(once);
    benchmark::RegisterBenchmark("store/open complete, with the quick check of the file",
        [](benchmark::State &s) {
            for (auto _ : s) {
                g->store.reset();
                g->store = std::make_unique<NotesDatabase>();
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

// Sync at the same size: the full export and its JSON, the import of the whole set and a delta,
// each through the asynchronous form the sync service uses (the work runs on the gate's thread;
// the caller's thread only waits here).
struct SyncFixture
{
    NotesSyncPayload payload;
    QByteArray json;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<NotesDatabase> target;
    int generation = 0;
};
SyncFixture *g_sync = nullptr;

// CPU time of the whole process (the gate's thread included): steadier than the wall clock on a
// machine that other work keeps busy.
double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs `work` and adds the process CPU time it took to `total`.
template <typename F> auto onCpuClock(double &total, F &&work)
{
    const double before = processCpuMs();
    auto result = work();
    total += processCpuMs() - before;
    return result;
}

void reportCpu(benchmark::State &s, double total)
{
    s.counters["cpu_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// A copy of the payload with `count` notes (spread over the set) given a new title and body, or
// with their text kept and only their time changed.
NotesSyncPayload changed(const NotesSyncPayload &payload, int count, int generation, bool text = true)
{
    NotesSyncPayload copy = payload;
    const qsizetype step = std::max<qsizetype>(1, copy.notes.size() / std::max(1, count));
    for (qsizetype i = 0, done = 0; i < copy.notes.size() && done < count; i += step, ++done) {
        if (text) {
            copy.notes[i].title += QStringLiteral(" changed %1").arg(generation);
            copy.notes[i].body += QStringLiteral(" kafe%1").arg(generation);
        }
        copy.notes[i].updated_at = NotesDatabase::timestampText(
            QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC).addSecs(generation * 2000 + done));
    }
    return copy;
}

void freshTarget()
{
    g_sync->target.reset();
    g_sync->dir = std::make_unique<QTemporaryDir>(g->dir->path() + QStringLiteral("/sync-XXXXXX"));
    g_sync->target = std::make_unique<NotesDatabase>(g_sync->dir->path());
}

// The export, and a target holding it, for a benchmark run on its own (--benchmark_filter).
void ensureSynced()
{
    if (g_sync->payload.notes.isEmpty())
        g_sync->payload = QCoro::waitFor(g->store->exportSyncSnapshotAsync());
    if (!g_sync->target) {
        freshTarget();
        QCoro::waitFor(g_sync->target->importSyncSnapshotAsync(g_sync->payload));
    }
}

void registerSync()
{
    const auto timed = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
    };
    benchmark::RegisterBenchmark("sync/full export", [](benchmark::State &s) {
        double cpu = 0;
        for (auto _ : s)
            g_sync->payload = onCpuClock(cpu, [] { return QCoro::waitFor(g->store->exportSyncSnapshotAsync()); });
        s.counters["notes"] = double(g_sync->payload.notes.size());
        reportCpu(s, cpu);
    })->Apply(timed);
    benchmark::RegisterBenchmark("sync/serialise the export to JSON", [](benchmark::State &s) {
        if (g_sync->payload.notes.isEmpty())
            g_sync->payload = QCoro::waitFor(g->store->exportSyncSnapshotAsync());
        for (auto _ : s)
            g_sync->json = g_sync->payload.toJsonBytes();
        s.counters["MB"] = double(g_sync->json.size()) / 1e6;
    })->Apply(timed);
    benchmark::RegisterBenchmark("sync/read the JSON back", [](benchmark::State &s) {
        if (g_sync->json.isEmpty())
            g_sync->json = g_sync->payload.toJsonBytes();
        for (auto _ : s)
            benchmark::DoNotOptimize(NotesSyncPayload::fromJson(g_sync->json));
    })->Apply(timed);
    benchmark::RegisterBenchmark("sync/import into an empty store", [](benchmark::State &s) {
        if (g_sync->payload.notes.isEmpty())
            g_sync->payload = QCoro::waitFor(g->store->exportSyncSnapshotAsync());
        double cpu = 0;
        for (auto _ : s) {
            s.PauseTiming();
            freshTarget();
            s.ResumeTiming();
            if (!onCpuClock(
                    cpu, [] { return QCoro::waitFor(g_sync->target->importSyncSnapshotAsync(g_sync->payload)); }))
                s.SkipWithError("import failed");
        }
        reportCpu(s, cpu);
    })->Apply(timed);
    benchmark::RegisterBenchmark("sync/import over the same set, 1 % changed", [](benchmark::State &s) {
        ensureSynced();
        double cpu = 0;
        for (auto _ : s) {
            s.PauseTiming();
            const NotesSyncPayload next
                = changed(g_sync->payload, int(g_sync->payload.notes.size() / 100), ++g_sync->generation);
            s.ResumeTiming();
            if (!onCpuClock(cpu, [&] { return QCoro::waitFor(g_sync->target->importSyncSnapshotAsync(next)); }))
                s.SkipWithError("import failed");
        }
        reportCpu(s, cpu);
    })->Apply(timed);
    for (const bool text : {true, false}) {
        benchmark::RegisterBenchmark(text ? "sync/delta of 1,000 notes" : "sync/delta of 1,000 notes, text kept",
            [text](benchmark::State &s) {
                ensureSynced();
                double cpu = 0;
                for (auto _ : s) {
                    s.PauseTiming();
                    const NotesSyncPayload next = changed(g_sync->payload, 1000, ++g_sync->generation, text);
                    QList<NotesSyncPayload::Note> notes;
                    const qsizetype step = std::max<qsizetype>(1, next.notes.size() / 1000);
                    for (qsizetype i = 0; i < next.notes.size() && notes.size() < 1000; i += step)
                        notes.append(next.notes[i]);
                    s.ResumeTiming();
                    if (!onCpuClock(cpu, [&] {
                            return QCoro::waitFor(g_sync->target->applyIncrementalDeltaAsync({}, {}, notes, {}));
                        }))
                        s.SkipWithError("delta failed");
                }
                reportCpu(s, cpu);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
}

// A deterministic vocabulary of syllable words, so that short prefixes are common and rare alike.
QStringList vocabulary(std::mt19937 &random)
{
    const char *syllables[] = {"ka", "lo", "mi", "ne", "tu", "ra", "si", "po", "de", "gu", "ba", "fe", "zo", "hi", "ju",
        "wa", "qe", "xo", "vi", "ye", "ce", "an", "el", "or", "us"};
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> length(1, 4);
    QStringList words;
    for (int i = 0; i < 20000; ++i) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += QLatin1String(syllables[syllable(random)]);
        words.append(word);
    }
    return words;
}

void generate(Fixture &f)
{
    std::mt19937 random(42);
    const QStringList words = vocabulary(random);
    // The smaller of two picks: words early in the list are frequent, late ones rare.
    std::uniform_int_distribution<int> wordIndex(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 999);
    std::uniform_int_distribution<qint64> age(0, 2LL * 365 * 24 * 3600);

    const auto folder = [&](const char *name, const std::optional<QString> &parent) {
        return f.store->createFolder(QString::fromUtf8(name), parent)->id;
    };
    f.workID = folder("Work", std::nullopt);
    f.projectsID = folder("Projects", f.workID);
    f.meetingsID = folder("Meetings", f.workID);
    f.personalID = folder("Personal", std::nullopt);
    f.urgentID = f.store->createTag(QStringLiteral("urgent"))->id;
    const QString ideaID = f.store->createTag(QStringLiteral("idea"))->id;
    f.store->createTag(QStringLiteral("unused"));
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);

    sqlite3 *db = f.bare;
    exec(db, "BEGIN;");
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *link = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json, deleted_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO note_tag_links (note_id, tag_id) VALUES (?, ?)", -1, &link, nullptr);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < f.notes; ++i) {
        const QDateTime updated = now.addSecs(-age(random));
        const QString id = QStringLiteral("%1-%2")
                               .arg(updated.toMSecsSinceEpoch(), 16, 16, QLatin1Char('0'))
                               .arg(i, 6, 10, QLatin1Char('0'));
        QStringList body;
        for (int w = 0; w < 50; ++w)
            body.append(words.at(std::min(wordIndex(random), wordIndex(random))));
        const int p = percent(random);
        const QString folderID = p < 100 ? inbox
            : p < 400                    ? f.workID
            : p < 550                    ? f.projectsID
            : p < 700                    ? f.meetingsID
                                         : f.personalID;
        const int q = percent(random);
        bindText(insert, 1, id);
        bindText(insert, 2, folderID);
        bindText(insert, 3, body.mid(0, 5).join(QLatin1Char(' ')));
        bindText(insert, 4, body.join(QLatin1Char(' ')));
        sqlite3_bind_int64(insert, 5, q < 10 ? 1 : 0);
        bindText(insert, 6, NotesDatabase::timestampText(q >= 990 && q < 995 ? now : updated));
        bindText(insert, 7, NotesDatabase::timestampText(updated));
        bindText(insert, 8,
            q >= 960 && q < 980 ? QStringLiteral(R"([{"checked":false,"id":"c1","text":"follow up"}])")
                                : QStringLiteral("[]"));
        if (percent(random) < 30)
            bindText(insert, 9, NotesDatabase::timestampText(now.addDays(-3)));
        else
            sqlite3_bind_null(insert, 9);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        const int t = percent(random);
        for (const QString &tagID : {t < 50 ? f.urgentID : QString(), t >= 500 && t < 700 ? ideaID : QString()}) {
            if (tagID.isEmpty())
                continue;
            bindText(link, 1, id);
            bindText(link, 2, tagID);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(link);
    exec(db, "COMMIT;");
}

void setUp(Fixture &f)
{
    if (const QByteArray count = qgetenv("MURMELA_BENCH_NOTES"); !count.isEmpty())
        f.notes = count.toInt();
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    f.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench_notes-XXXXXX"));
    const QString home = f.dir->path();
    qputenv("HOME", home.toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    std::printf("database on %s, %d notes\n", qPrintable(base), f.notes);

    f.store = std::make_unique<NotesDatabase>();
    sqlite3_open(f.store->databasePath().toUtf8().constData(), &f.bare);
    sqlite3_busy_timeout(f.bare, 5000);
    generate(f);
    // The notes came in behind the store's back: the next open finds the index out of date.
    const auto started = std::chrono::steady_clock::now();
    f.store.reset();
    f.store = std::make_unique<NotesDatabase>();
    f.rebuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    exec(f.bare, "ANALYZE;");
    f.store.reset();
    f.store = std::make_unique<NotesDatabase>();

    // Prefixes: a one-letter one, and the two- and three-letter starts of a frequent word.
    f.prefix1 = QStringLiteral("k");
    f.prefix2 = QStringLiteral("lo");
    f.prefix3 = QStringLiteral("mik");
    f.cursors["all"] = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(allNotes()).notes.last());
    f.cursors["folder"] = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(folder()).notes.last());
    f.cursors["tag"] = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(tag()).notes.last());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    g = &fixture;
    setUp(fixture);
    SyncFixture sync;
    g_sync = &sync;
    registerAll();
    registerSync();

    murmela::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nfirst open after a bulk import (full-text index rebuilt): %.0f ms\n", fixture.rebuildSeconds * 1000);
    reporter.printRatios("read (median, ms)");
    std::printf("\n%-40s %10s\n", "sync (median, ms)", "");
    for (const auto &[name, time] : reporter.times) {
        if (name.rfind("sync/", 0) == 0)
            std::printf("%-40s %10.1f\n", name.substr(5).c_str(), time);
    }
    g = nullptr;
    g_sync = nullptr;
    sync.target.reset();
    fixture.store.reset();
    sqlite3_close_v2(fixture.bare);
    benchmark::Shutdown();
    return 0;
}
