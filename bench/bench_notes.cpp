// The notes store's hot reads at 100,000 notes, through the store and bare.
//
// A generated store of 100,000 notes (3 % in the trash, 1 % pinned, 2 % with an open checklist
// line, a few created today). The realistic corpus (the default) has Markdown bodies of 50 to
// 2,000 words (median about 180) drawn by frequency from a vocabulary of 117,000 words, 26
// folders and 40 tags; MURMELA_BENCH_NOTES_CORPUS=short gives the older notes of 50 words in four
// folders and three tags. Each store call
// (gate, statement building, the folder subtree, rows turned into NoteItem with their dates,
// checklists and tag ids) is set against the same statement run straight on a second connection
// to the same file, stepping every row and reading every column. The file sits on tmpfs when
// there is one. MURMELA_BENCH_NOTES sets the number of notes; MURMELA_BENCH_NOTES_KEEP names a
// folder that keeps the generated store between runs (made when missing, never committed). The sync benchmarks
// ("sync/") time the full export, its JSON, the import of the whole set and deltas of 1,000 notes on that store.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "Paired.h"
#include "RatioReporter.h"
#include "base/Dates.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseSchema.h"
#include "notes/database/NotesVersionHistory.h"

namespace {

using murmela::NoteItem;
using murmela::NotesDatabase;
using murmela::NotesSmartCollection;
using murmela::NotesSyncPayload;
using Query = NotesDatabase::NotesListQuery;

constexpr int kPageSize = 100;

// The statements the store runs for each read, with their binds, for the bare runs. A note read
// by its id reads its blocks; a list page reads a NULL in their place, as the store's list does.
const char *const kColumns
    = "SELECT n.id, n.folder_id, n.title, n.body, n.pinned, n.created_at, n.updated_at, n.checklist_json, "
      "n.blocks_json, (SELECT group_concat(l.tag_id, char(31)) FROM note_tag_links l WHERE l.note_id = n.id)\n"
      "FROM notes n\nWHERE n.deleted_at IS NULL";
const std::string kPageColumns = std::string(kColumns).replace(std::string(kColumns).find("n.blocks_json"), 13, "NULL");
const char *const kOrder = " ORDER BY n.pinned DESC, n.updated_at DESC, n.id DESC LIMIT 100";

// A page whose conditions pick rows out of the list order: their keys are sorted first, and only
// the page's rows are read whole.
std::string sortedPage(const std::string &conditions)
{
    return std::string(kPageColumns)
               .replace(kPageColumns.find("\nWHERE n.deleted_at IS NULL"), 28,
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
    // The common tag: a fifth of the notes in the realistic corpus (none in the short one).
    QString ideaID;
    // The last note of each first page, for the next pages.
    std::map<std::string, NotesDatabase::PageCursor> cursors;
    // Short prefixes, from a few thousand matches to most of the notes.
    QStringList prefixes;
    // How many notes each searched text matches.
    std::map<QString, qint64> matches;
    // Whole words of the realistic corpus: common, mid, rare, and a query of two words.
    QStringList words;
    bool realistic = true;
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

using murmela::bench::loop;
using murmela::bench::PairedCall;
using Make = murmela::bench::MakeCall;

// A statement of the bare connection, finalized when the last call holding it goes; empty when
// it does not prepare.
std::shared_ptr<sqlite3_stmt> prepared(const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(g->bare, sql.c_str(), -1, &statement, nullptr);
    return std::shared_ptr<sqlite3_stmt>(statement, sqlite3_finalize);
}

// A statement prepared once, run bare at each call.
PairedCall bareCall(const std::string &sql, std::vector<Bind> binds)
{
    const std::shared_ptr<sqlite3_stmt> held = prepared(sql);
    if (!held)
        return {{}, {}, sqlite3_errmsg(g->bare)};
    return {[held, binds = std::move(binds)] { return runBare(held.get(), binds); }};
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
const char *const kDenseSearch
    = " AND EXISTS (SELECT 1 FROM notes_fts f WHERE notes_fts MATCH ? AND f.rowid = n.rowid)";
const char *const kSparseSearch = " AND n.rowid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?)";
const char *const kWalkSearch = " AND +n.rowid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?)";

// The bare run of a filtered page: the density probe, then the statement it picks.
PairedCall bareFiltered(const std::string &prefix, const char *countSql, const char *denseClause,
    const char *sparseClause, const QString &bind, const std::string &suffix, std::vector<Bind> more)
{
    more.insert(more.begin(), bind);
    const std::string denseSql = prefix + denseClause + suffix;
    const std::string sparseSql = sortedPage(sparseClause + suffix.substr(0, suffix.find(" ORDER BY")));
    const auto count = prepared(countSql);
    const auto dense = prepared(denseSql);
    const auto sparse = prepared(sparseSql);
    if (!count || !dense || !sparse)
        return {{}, {}, sqlite3_errmsg(g->bare)};
    return {[count, dense, sparse, bind, more] {
        bindText(count.get(), 1, bind);
        sqlite3_bind_int64(count.get(), 2, NotesDatabase::kDenseMatches);
        const bool many = sqlite3_step(count.get()) == SQLITE_ROW
            && sqlite3_column_int64(count.get(), 0) >= NotesDatabase::kDenseMatches;
        sqlite3_reset(count.get());
        return runBare(many ? dense.get() : sparse.get(), more);
    }};
}

template <typename... V> std::vector<Bind> join(std::vector<Bind> a, const V &...rest)
{
    (a.insert(a.end(), rest.begin(), rest.end()), ...);
    return a;
}

// Store reads.

PairedCall storeCall(Query query, const char *cursorKey = nullptr)
{
    if (cursorKey)
        query.after = g->cursors.at(cursorKey);
    return {[query] { return int64_t(g->store->fetchNotesListSync(query).notes.size()); }};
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

Query tag(const QString &id = g->urgentID)
{
    Query query = allNotes();
    query.tagID = id;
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

// Saves as the editor makes them, the body edited, over `notesEdited` notes in turn, through the
// application's hooks; the note read back in the save's transaction, or after it. The store
// without the hooks comes back when the call goes.
PairedCall storeSaves(int notesEdited, bool readBackInside)
{
    NotesDatabase::Hooks hooks = NotesDatabase::withWikiLinks();
    murmela::NotesVersionHistory::install(hooks);
    g->store.reset();
    g->store = std::make_unique<NotesDatabase>(QString(), hooks);
    struct Edits
    {
        QList<NoteItem> notes;
        QList<NoteItem> first;
        int edit = 0;
        ~Edits()
        {
            g->store.reset();
            g->store = std::make_unique<NotesDatabase>();
        }
    };
    const auto edits = std::make_shared<Edits>();
    edits->notes = g->store->fetchNotesListSync(allNotes()).notes.mid(0, notesEdited);
    edits->first = edits->notes;
    return {[edits, readBackInside]() -> int64_t {
        const qsizetype which = edits->edit % edits->notes.size();
        NoteItem &note = edits->notes[which];
        note.body = edits->first.at(which).body + QStringLiteral(" edit%1").arg(++edits->edit);
        const bool saved = readBackInside ? g->store->updateNoteReadingBack(note).note.has_value()
                                          : g->store->updateNote(note) && g->store->note(note.id);
        if (!saved)
            std::fprintf(stderr, "save failed\n");
        return saved ? 1 : 0;
    }};
}

// Bare: the row updated, its full-text row replaced, the row read back.
PairedCall bareSaves(int notesEdited)
{
    const auto update = prepared("UPDATE notes SET title = ?, body = ?, updated_at = ? WHERE id = ? RETURNING rowid");
    const auto index = prepared("INSERT OR REPLACE INTO notes_fts(rowid, note_id, title, body) VALUES (?, ?, ?, ?)");
    const auto read = prepared(std::string(kColumns) + " AND n.id = ? LIMIT 1");
    const auto notes
        = std::make_shared<const QList<NoteItem>>(g->store->fetchNotesListSync(allNotes()).notes.mid(0, notesEdited));
    const auto edit = std::make_shared<int>(0);
    return {[update, index, read, notes, edit] {
        const NoteItem &note = notes->at(*edit % notes->size());
        const QString body = note.body + QStringLiteral(" bare%1").arg(++*edit);
        exec(g->bare, "BEGIN");
        bindText(update.get(), 1, note.title);
        bindText(update.get(), 2, body);
        bindText(update.get(), 3, NotesDatabase::nowText());
        bindText(update.get(), 4, note.id);
        const qint64 rowid = sqlite3_step(update.get()) == SQLITE_ROW ? sqlite3_column_int64(update.get(), 0) : -1;
        sqlite3_reset(update.get());
        sqlite3_bind_int64(index.get(), 1, rowid);
        bindText(index.get(), 2, note.id);
        bindText(index.get(), 3, note.title);
        bindText(index.get(), 4, body);
        sqlite3_step(index.get());
        sqlite3_reset(index.get());
        exec(g->bare, "COMMIT");
        return runBare(read.get(), {note.id});
    }};
}

void registerAll()
{
    // MURMELA_BENCH_REPETITIONS gives more repetitions of the reads; with
    // --benchmark_enable_random_interleaving the store's and the bare plans' repetitions take
    // turns, and --benchmark_out keeps each one's time beside the medians.
    static const int repetitions = qEnvironmentVariableIsSet("MURMELA_BENCH_REPETITIONS")
        ? std::max(1, qEnvironmentVariableIntValue("MURMELA_BENCH_REPETITIONS"))
        : 3;
    const auto standard = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(repetitions)->DisplayAggregatesOnly(true);
        murmela::bench::addMinimum(b);
    };
    // Each read and save: the store's call, its bare plan and the other bare plans ("bare-<plan>/"),
    // each alone and, as "paired/", in turns with the store's (see Paired.h).
    const auto pair = [standard](const std::string &name, const char *counter, Make store, Make bare,
                          std::vector<std::pair<std::string, Make>> others = {}) {
        benchmark::RegisterBenchmark(("store/" + name).c_str(), loop(store, counter))->Apply(standard);
        benchmark::RegisterBenchmark(("bare/" + name).c_str(), loop(bare, "bytes"))->Apply(standard);
        std::vector<Make> bares {bare};
        for (const auto &[plan, make] : others) {
            benchmark::RegisterBenchmark(("bare-" + plan + "/" + name).c_str(), loop(make, "bytes"))->Apply(standard);
            bares.push_back(make);
        }
        murmela::bench::registerPaired(name, repetitions, store, bares);
    };
    const std::string columns = kPageColumns;
    pair(
        "page all, first", "rows", [] { return storeCall(allNotes()); },
        [columns] { return bareCall(columns + kOrder, {}); });
    pair(
        "page all, next", "rows", [] { return storeCall(allNotes(), "all"); },
        [columns] { return bareCall(columns + kAfter + kOrder, cursorBinds(g->cursors.at("all"))); });
    pair(
        "page folder subtree, first", "rows", [] { return storeCall(folder()); },
        [] { return bareCall(sortedPage(subtree(false)), subtreeBinds()); });
    pair(
        "page folder subtree, next", "rows", [] { return storeCall(folder(), "folder"); },
        [] {
            const auto cursor = g->cursors.at("folder");
            return bareCall(sortedPage(subtree(true) + kAfter), join(subtreeBinds(&cursor), cursorBinds(cursor)));
        });
    pair(
        "page tag, first", "rows", [] { return storeCall(tag()); },
        [columns] { return bareFiltered(columns, kTagCount, kDenseTag, kSparseTag, g->urgentID, kOrder, {}); });
    pair(
        "page tag, next", "rows", [] { return storeCall(tag(), "tag"); },
        [columns] {
            return bareFiltered(columns, kTagCount, kDenseTag, kSparseTag, g->urgentID, std::string(kAfter) + kOrder,
                cursorBinds(g->cursors.at("tag")));
        });
    // A tag on a fifth of the notes: its bare plan is the walk of the newest notes with the tag's
    // link looked up for each, without first counting the links.
    if (!g->ideaID.isEmpty()) {
        pair(
            "page common tag, first", "rows", [] { return storeCall(tag(g->ideaID)); },
            [columns] { return bareCall(columns + kDenseTag + kOrder, {g->ideaID}); });
        pair(
            "page common tag, next", "rows", [] { return storeCall(tag(g->ideaID), "common tag"); },
            [columns] {
                return bareCall(
                    columns + kDenseTag + kAfter + kOrder, join({g->ideaID}, cursorBinds(g->cursors.at("common tag"))));
            });
    }
    for (const QString &text : g->prefixes + g->words) {
        const QString match = NotesDatabase::ftsPrefixQuery(text);
        const std::string name = "search \"" + text.toStdString() + "\", first page";
        // The other bare plans: all matches then the order, and the matches read once and walked
        // along the list order. The ratio takes the best bare plan.
        pair(
            name, "rows", [text] { return storeCall(search(text)); },
            [columns, match] { return bareCall(columns + kDenseSearch + kOrder, {match}); },
            {{"sorted", [match] { return bareCall(sortedPage(kSparseSearch), {match}); }},
                {"walk", [columns, match] { return bareCall(columns + kWalkSearch + kOrder, {match}); }}});
        // The store with the short prefixes' former plan, the probe from kDenseMatches matches on
        // (the probes counted as free).
        if (g->prefixes.contains(text) && g->matches[text] >= NotesDatabase::kDenseMatches) {
            benchmark::RegisterBenchmark(("store-probing/" + name).c_str(), [text](benchmark::State &s) {
                g->store->setShortPrefixCrossing(
                    {NotesDatabase::kDenseMatches, 0.0, std::numeric_limits<int>::max(), 0.0});
                loop([text] { return storeCall(search(text)); }, "rows")(s);
                g->store->setShortPrefixCrossing({});
            })->Apply(standard);
        }
    }
    pair(
        "smart pinned", "rows", [] { return storeCall(smart(NotesSmartCollection::pinned)); },
        [columns] { return bareCall(columns + " AND n.pinned <> 0" + kOrder, {}); });
    pair(
        "smart open tasks", "rows", [] { return storeCall(smart(NotesSmartCollection::openTasks)); },
        [columns] {
            return bareCall(columns
                    + " AND n.checklist_json <> '[]' AND CASE WHEN json_valid(n.checklist_json) THEN EXISTS (SELECT 1 "
                      "FROM json_each(n.checklist_json) j WHERE json_type(j.value, '$.checked') = 'false' AND "
                      "length(trim(json_extract(j.value, '$.text'))) > 0) ELSE 0 END"
                    + kOrder,
                {});
        });
    pair(
        "smart today", "rows", [] { return storeCall(smart(NotesSmartCollection::voiceToday)); },
        [] {
            const QDateTime start = QDate::currentDate().startOfDay();
            return bareCall(sortedPage(" AND n.created_at >= ? AND n.created_at < ?"),
                {NotesDatabase::timestampText(start.addDays(-1)), NotesDatabase::timestampText(start.addDays(2))});
        });
    pair(
        "tags used in folder subtree", "rows",
        [] { return PairedCall {[] { return int64_t(g->store->tagsUsedInFolder(g->workID).size()); }}; },
        [] {
            return bareCall(
                "SELECT t.id, t.slug, t.display_name, t.anchor_folder_id, t.updated_at FROM note_tags t "
                "WHERE t.deleted_at IS NULL AND EXISTS (SELECT 1 FROM note_tag_links l JOIN notes n ON n.id = "
                "l.note_id WHERE l.tag_id = t.id AND n.deleted_at IS NULL AND n.folder_id IN (?,?,?)) ORDER BY t.slug "
                "COLLATE NOCASE",
                {g->workID, g->projectsID, g->meetingsID});
        });
    // A save as the editor makes it: the body edited, through the application's hooks (revision
    // history, wiki references), the note read back in the save's transaction. Bare: the row
    // updated, its full-text row replaced, the row read back. Over 100 notes in turn each save
    // also takes the note's first revision; the same note saved again takes none (they are
    // spaced in time).
    for (const int notesEdited : {100, 1}) {
        const std::string name
            = notesEdited == 1 ? "save the same note again, body edited" : "save a note, body edited";
        // The save as it was: the note read back after the save's transaction, on its own.
        benchmark::RegisterBenchmark(("store-read-after/" + name).c_str(),
            loop([notesEdited] { return storeSaves(notesEdited, false); }, "saved"))
            ->Apply(standard);
        pair(
            name, "saved", [notesEdited] { return storeSaves(notesEdited, true); },
            [notesEdited] { return bareSaves(notesEdited); });
    }
    const auto once = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
    };
    // What start-up waits for on the main thread; the maintenance follows on the gate's thread.
    benchmark::RegisterBenchmark("store/open at start-up, nothing changed", [](benchmark::State &s) {
        for (auto _ : s) {
            g->store.reset();
            g->store
                = std::make_unique<NotesDatabase>(QString(), NotesDatabase::Hooks {}, NotesDatabase::OpenMode::startup);
        }
    })->Apply(once);
    benchmark::RegisterBenchmark("bare/open at start-up, nothing changed", [](benchmark::State &s) {
        for (auto _ : s) {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(g->store->databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            exec(db, "PRAGMA journal_mode=WAL; SELECT count(*) FROM sqlite_master;");
            sqlite3_close_v2(db);
        }
    })->Apply(once);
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
        g_sync->target->waitForFullTextBuild();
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
        double build = 0;
        for (auto _ : s) {
            s.PauseTiming();
            freshTarget();
            s.ResumeTiming();
            if (!onCpuClock(
                    cpu, [] { return QCoro::waitFor(g_sync->target->importSyncSnapshotAsync(g_sync->payload)); }))
                s.SkipWithError("import failed");
            // The full-text index is built after the import has answered, off the caller's thread.
            s.PauseTiming();
            const auto started = std::chrono::steady_clock::now();
            g_sync->target->waitForFullTextBuild();
            build += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            s.ResumeTiming();
        }
        reportCpu(s, cpu);
        s.counters["build_ms"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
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

// Writes the generated notes straight into the file, in one transaction.
class NoteWriter
{
public:
    explicit NoteWriter(sqlite3 *db)
        : m_db(db)
    {
        exec(db, "BEGIN;");
        sqlite3_prepare_v2(db,
            "INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at, checklist_json, "
            "deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &m_insert, nullptr);
        sqlite3_prepare_v2(
            db, "INSERT OR IGNORE INTO note_tag_links (note_id, tag_id) VALUES (?, ?)", -1, &m_link, nullptr);
    }
    ~NoteWriter()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_link);
        exec(m_db, "COMMIT;");
    }
    // `q` (0 to 999) picks the pinned (1 %), the created-today (0.5 %) and the open-task (2 %) notes.
    void note(const QString &id, const QString &folderID, const QString &title, const QString &body, int q,
        bool trashed, const QDateTime &updated, const QDateTime &now)
    {
        bindText(m_insert, 1, id);
        bindText(m_insert, 2, folderID);
        bindText(m_insert, 3, title);
        bindText(m_insert, 4, body);
        sqlite3_bind_int64(m_insert, 5, q < 10 ? 1 : 0);
        bindText(m_insert, 6, NotesDatabase::timestampText(q >= 990 && q < 995 ? now : updated));
        bindText(m_insert, 7, NotesDatabase::timestampText(updated));
        bindText(m_insert, 8,
            q >= 960 && q < 980 ? QStringLiteral(R"([{"checked":false,"id":"c1","text":"follow up"}])")
                                : QStringLiteral("[]"));
        if (trashed)
            bindText(m_insert, 9, NotesDatabase::timestampText(now.addDays(-3)));
        else
            sqlite3_bind_null(m_insert, 9);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
    }
    void link(const QString &id, std::initializer_list<QString> tagIDs)
    {
        for (const QString &tagID : tagIDs) {
            if (tagID.isEmpty())
                continue;
            bindText(m_link, 1, id);
            bindText(m_link, 2, tagID);
            sqlite3_step(m_link);
            sqlite3_reset(m_link);
        }
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_link = nullptr;
};

// Common English words in about their order of frequency: the head of the realistic vocabulary,
// so that whole-word searches meet matches as dense as real notes give them.
const char *const kCommonWords[] = {"the", "of", "and", "to", "a", "in", "is", "it", "you", "that", "he", "was", "for",
    "on", "are", "with", "as", "i", "his", "they", "be", "at", "one", "have", "this", "example", "from", "or", "had",
    "by", "not", "word", "but", "what", "some", "we", "can", "out", "other", "were", "all", "there", "when", "up",
    "use", "your", "how", "said", "an", "each", "she", "which", "do", "their", "time", "if", "will", "way", "about",
    "many", "then", "them", "write", "would", "like", "so", "these", "her", "long", "make", "thing", "see", "him",
    "two", "has", "look", "more", "day", "meeting", "could", "go", "come", "did", "number", "sound", "no", "most",
    "people", "my", "over", "know", "water", "than", "call", "first", "who", "may", "down", "side", "been", "now",
    "find", "project", "notes", "review", "team", "plan", "week", "update", "client", "design", "budget"};

// 117,000 words ranked by frequency: the common English head, then generated words of two to
// six syllables.
QStringList realisticVocabulary(std::mt19937 &random)
{
    const char *syllables[] = {"ka", "lo", "mi", "ne", "tu", "ra", "si", "po", "de", "gu", "ba", "fe", "zo", "hi", "ju",
        "wa", "qe", "xo", "vi", "ye", "ce", "an", "el", "or", "us", "ing", "ter", "con", "pro", "ment", "tion", "st",
        "br", "pl", "ch", "th", "sh", "er", "ly", "ous"};
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> length(2, 6);
    QStringList words;
    QSet<QString> seen;
    for (const char *word : kCommonWords) {
        words.append(QString::fromLatin1(word));
        seen.insert(words.last());
    }
    while (words.size() < 117000) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += QLatin1String(syllables[syllable(random)]);
        if (!seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    }
    return words;
}

// Zipf's law over the ranks: the word of rank r is drawn with weight 1 / r.
class ZipfWords
{
public:
    explicit ZipfWords(QStringList words)
        : m_words(std::move(words))
    {
        m_cumulative.reserve(size_t(m_words.size()));
        double sum = 0;
        for (qsizetype r = 1; r <= m_words.size(); ++r)
            m_cumulative.push_back(sum += 1.0 / double(r));
    }
    const QString &draw(std::mt19937 &random)
    {
        const double x = std::uniform_real_distribution<double>(0, m_cumulative.back())(random);
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x);
        return m_words.at(std::min<qsizetype>(it - m_cumulative.begin(), m_words.size() - 1));
    }
    const QStringList &words() const { return m_words; }

private:
    QStringList m_words;
    std::vector<double> m_cumulative;
};

// A Markdown body of `count` words: a heading, paragraphs, bullets, now and then a checklist
// line and a wiki link.
QString markdownBody(ZipfWords &words, std::mt19937 &random, int count, const QString &title)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> paragraph(15, 60);
    QString body = QStringLiteral("# ") + title + QStringLiteral("\n\n");
    body.reserve(count * 8 + 64);
    int written = 0;
    while (written < count) {
        const int kind = percent(random);
        const int length = std::min(count - written, kind < 70 ? paragraph(random) : 4 + percent(random) % 10);
        body += kind < 70 ? QString() : kind < 95 ? QStringLiteral("- ") : QStringLiteral("- [ ] ");
        for (int w = 0; w < length; ++w) {
            if (w > 0)
                body += QLatin1Char(' ');
            body += words.draw(random);
        }
        if (percent(random) < 3)
            body += QStringLiteral(" [[") + words.draw(random) + QStringLiteral("]]");
        body += kind < 70 ? QStringLiteral(".\n\n") : QStringLiteral("\n");
        written += length;
    }
    return body;
}

void generateRealistic(Fixture &f)
{
    std::mt19937 random(42);
    ZipfWords words(realisticVocabulary(random));
    std::uniform_int_distribution<int> percent(0, 999);
    std::uniform_int_distribution<qint64> age(0, 2LL * 365 * 24 * 3600);
    // Log-normal lengths: median 180 words, clamped to 50 and 2,000.
    std::lognormal_distribution<double> length(std::log(180.0), 0.75);

    const auto folder = [&](const QString &name, const std::optional<QString> &parent) {
        return f.store->createFolder(name, parent)->id;
    };
    f.workID = folder(QStringLiteral("Work"), std::nullopt);
    f.projectsID = folder(QStringLiteral("Projects"), f.workID);
    f.meetingsID = folder(QStringLiteral("Meetings"), f.workID);
    f.personalID = folder(QStringLiteral("Personal"), std::nullopt);
    QStringList folders {
        QString::fromLatin1(NotesDatabase::kInboxID), f.workID, f.projectsID, f.meetingsID, f.personalID};
    for (int i = 0; folders.size() < 26; ++i)
        folders.append(
            folder(QStringLiteral("Folder %1").arg(i), i % 3 == 0 ? std::optional(f.personalID) : std::nullopt));
    f.urgentID = f.store->createTag(QStringLiteral("urgent"))->id;
    const QString ideaID = f.store->createTag(QStringLiteral("idea"))->id;
    QStringList otherTags;
    for (int i = 0; otherTags.size() < 38; ++i)
        otherTags.append(f.store->createTag(QStringLiteral("topic-%1").arg(i))->id);

    NoteWriter writer(f.bare);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::uniform_int_distribution<int> titleLength(3, 8);
    for (int i = 0; i < f.notes; ++i) {
        const QDateTime updated = now.addSecs(-age(random));
        const QString id = QStringLiteral("%1-%2")
                               .arg(updated.toMSecsSinceEpoch(), 16, 16, QLatin1Char('0'))
                               .arg(i, 6, 10, QLatin1Char('0'));
        QStringList title;
        for (int w = titleLength(random); w > 0; --w)
            title.append(words.draw(random));
        QString titleText = title.join(QLatin1Char(' '));
        titleText[0] = titleText[0].toUpper();
        const int count = std::clamp(int(length(random)), 50, 2000);
        const QString body = markdownBody(words, random, count, titleText);
        const int p = percent(random);
        // A third in the Inbox and the Work subtree, the rest spread over the other folders.
        const QString folderID = p < 100 ? folders.at(0)
            : p < 250                    ? f.workID
            : p < 350                    ? f.projectsID
            : p < 450                    ? f.meetingsID
                                         : folders.at(4 + p % 22);
        const int q = percent(random);
        const bool trashed = percent(random) < 30;
        writer.note(id, folderID, titleText, body, q, trashed, updated, now);
        const int t = percent(random);
        const QString topic = otherTags.at(percent(random) % otherTags.size());
        writer.link(id,
            {t < 50 ? f.urgentID : QString(), t >= 500 && t < 700 ? ideaID : QString(),
                t % 3 == 0 ? topic : QString()});
    }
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

    NoteWriter writer(f.bare);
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
        const bool trashed = percent(random) < 30;
        writer.note(
            id, folderID, body.mid(0, 5).join(QLatin1Char(' ')), body.join(QLatin1Char(' ')), q, trashed, updated, now);
        const int t = percent(random);
        writer.link(id, {t < 50 ? f.urgentID : QString(), t >= 500 && t < 700 ? ideaID : QString()});
    }
}

void setUp(Fixture &f)
{
    if (const QByteArray count = qgetenv("MURMELA_BENCH_NOTES"); !count.isEmpty())
        f.notes = count.toInt();
    f.realistic = qgetenv("MURMELA_BENCH_NOTES_CORPUS") != "short";
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    f.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench_notes-XXXXXX"));
    const QString kept = QString::fromLocal8Bit(qgetenv("MURMELA_BENCH_NOTES_KEEP"));
    const QString home = kept.isEmpty() ? f.dir->path() : kept;
    QDir().mkpath(home);
    const bool reuse = !kept.isEmpty() && QFileInfo::exists(home + QStringLiteral("/.murmela/murmela.sqlite"));
    qputenv("HOME", home.toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    std::printf("database on %s, %d notes\n", qPrintable(base), f.notes);

    f.store = std::make_unique<NotesDatabase>();
    // Set up as the store's own connection (no connection mutex, its cache of pages): with
    // SQLite's defaults the bare plans take a mutex at each call and keep half the pages.
    sqlite3_open_v2(f.store->databasePath().toUtf8().constData(), &f.bare,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(f.bare, 5000);
    exec(f.bare, murmela::NotesDatabaseSchema::kCacheSize);
    if (reuse) {
        const auto id = [&](const char *sql) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(f.bare, sql, -1, &statement, nullptr);
            QString text;
            if (sqlite3_step(statement) == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            sqlite3_finalize(statement);
            return text;
        };
        // The newest of each name: the store seeds folders of its own.
        f.workID = id("SELECT id FROM note_folders WHERE name = 'Work' ORDER BY id DESC LIMIT 1");
        f.projectsID = id("SELECT id FROM note_folders WHERE name = 'Projects' ORDER BY id DESC LIMIT 1");
        f.meetingsID = id("SELECT id FROM note_folders WHERE name = 'Meetings' ORDER BY id DESC LIMIT 1");
        f.personalID = id("SELECT id FROM note_folders WHERE name = 'Personal' ORDER BY id DESC LIMIT 1");
        f.urgentID = id("SELECT id FROM note_tags WHERE slug = 'urgent'");
        f.ideaID = id("SELECT id FROM note_tags WHERE slug = 'idea'");
        f.notes = id("SELECT count(*) FROM notes").toInt();
        f.realistic = !id("SELECT 1 FROM note_tags WHERE slug = 'topic-0'").isEmpty();
    } else {
        if (f.realistic)
            generateRealistic(f);
        else
            generate(f);
        // The notes came in behind the store's back: the next open finds the index out of date.
        const auto started = std::chrono::steady_clock::now();
        f.store.reset();
        f.store = std::make_unique<NotesDatabase>();
        f.rebuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        exec(f.bare, "ANALYZE;");
        f.store.reset();
        f.store = std::make_unique<NotesDatabase>();
    }
    std::printf("%s corpus, %d notes, file %.0f MB\n", f.realistic ? "realistic" : "short", f.notes,
        double(QFileInfo(f.store->databasePath()).size()) / 1e6);

    // Prefixes of one to three letters: the starts of frequent words, and of the realistic
    // corpus's words held by a few thousand notes up to more than half of them.
    f.prefixes = {QStringLiteral("k"), QStringLiteral("lo"), QStringLiteral("mik")};
    if (f.realistic) {
        // Ranks 26 and 79 of the vocabulary, a generated word of rank 1,000 and one of 30,000.
        std::mt19937 random(42);
        const QStringList vocabulary = realisticVocabulary(random);
        // "siw", "gun", "neh", "cal", "do" and "no" hold about 3,100, 6,700, 7,900, 17,600, 37,800
        // and 60,000 of the 100,000 notes here, the counts of "mik", "ven", "zo", "bri", "qu" and
        // "mi" in another corpus (which here match 20,800, none, 85,900, 4,600, none and 83,400).
        f.prefixes = QStringList {QStringLiteral("k"), QStringLiteral("lo"), QStringLiteral("pro"),
            QStringLiteral("mik"), QStringLiteral("ven"), QStringLiteral("zo"), QStringLiteral("bri"),
            QStringLiteral("qu"), QStringLiteral("mi"), QStringLiteral("siw"), QStringLiteral("gun"),
            QStringLiteral("neh"), QStringLiteral("cal"), QStringLiteral("do"), QStringLiteral("no")};
        f.words = {QStringLiteral("example"), QStringLiteral("meeting"), vocabulary.at(999), vocabulary.at(29999),
            QStringLiteral("meeting example")};
        for (const QString &word : f.prefixes + f.words) {
            sqlite3_stmt *count = nullptr;
            sqlite3_prepare_v2(f.bare, "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH ?", -1, &count, nullptr);
            bindText(count, 1, NotesDatabase::ftsPrefixQuery(word));
            const qint64 matches = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
            sqlite3_finalize(count);
            f.matches[word] = matches;
            std::printf("\"%s\" matches %lld notes (%.1f %%)\n", qPrintable(word), static_cast<long long>(matches),
                100.0 * double(matches) / std::max(1, f.notes));
        }
    }
    f.cursors["all"] = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(allNotes()).notes.last());
    f.cursors["folder"] = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(folder()).notes.last());
    f.cursors["tag"] = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(tag()).notes.last());
    if (f.ideaID.isEmpty()) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(f.bare, "SELECT id FROM note_tags WHERE slug = 'idea'", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            f.ideaID = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    if (!f.ideaID.isEmpty())
        f.cursors["common tag"]
            = NotesDatabase::PageCursor::after(f.store->fetchNotesListSync(tag(f.ideaID)).notes.last());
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
