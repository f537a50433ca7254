/*
 * Answers the clipboard history's listings, searches and counts from SQLite, and deletes, trims,
 * marks and exports its entries. Methods whose names end in OnGate work on the connection directly
 * and expect to run inside the gate; the plain ones enter it through onGate, and the Async ones
 * queue a body for it and await the result. A listing is put together from a filter clause, an
 * optional full-text condition and an order, with the values bound in the order of the question
 * marks. The table and its full-text index share rowids, so a deletion has to take the row out of
 * both. Trimming runs in small steps that give the gate up in between, and holds back FTS5's own
 * merges until its last step.
 */
#include <cmath>

#include <sqlite3.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardDatabaseSchema.h"
#include "clipboard/ClipboardTimes.h"
#include "storage/FullTextMerges.h"

namespace murmela {

namespace {

// Being 64 bits wide, it keeps the product with a number of days from overflowing: 30 days give
// 2,592,000 seconds.
constexpr qint64 kSecondsPerDay = 86400;

// The start of each entry listing, so that the columns come in the one order
// ClipboardEntry::readRow is given. It ends at the alias `e`, which the filter clauses and order
// terms rely on; callers append INDEXED BY, a join or WHERE straight after it.
QString selectEntries()
{
    return QStringLiteral("SELECT ") + QLatin1String(ClipboardDatabaseSchema::kColumns)
        + QStringLiteral(" FROM clipboard_entries e");
}

// A search text's white-space-separated pieces.
QStringList searchPieces(const QString &searchText)
{
    // Built once, not compiled again for every listing.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // "  foo   bar " gives "foo" and "bar"; a text of white space alone gives an empty list, which
    // callers take as no search.
    return searchText.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
}

// Reads by position: id, slug, name, kind, icon, created_at must be the first six columns. Later
// ones are ignored, so the facet statements can put their count in column 6.
ClipboardCollection collectionFrom(const SQLiteRow &row)
{
    ClipboardCollection collection;
    collection.id = row.text(0);
    collection.slug = row.text(1);
    collection.name = row.text(2);
    collection.kind = row.text(3);
    collection.icon = row.text(4);
    collection.createdAt = ClipboardTimes::read(row.text(5));
    return collection;
}

} // namespace

// The condition for a sidebar filter, without the word WHERE, and the values for its question
// marks. The caller must bind these values before those of anything it appends to the condition.
// Each case leaves out the sensitive entries itself, so a new case has to do so too.
ClipboardFilterClause clipboardFilterClause(const ClipboardSidebarFilter &filter)
{
    using Kind = ClipboardSidebarFilter::Kind;
    switch (filter.kind()) {
    case Kind::All:
        return {QStringLiteral("e.is_sensitive = 0"), {}};
    case Kind::Pinned:
        return {QStringLiteral("e.is_sensitive = 0 AND e.is_pinned = 1"), {}};
    case Kind::RecentlyUsed:
        return {QStringLiteral("e.is_sensitive = 0 AND e.use_count > 0"), {}};
    case Kind::ContentKind:
        return {QStringLiteral("e.is_sensitive = 0 AND e.content_kind = ?"), {filter.value()}};
    case Kind::App:
        if (filter.isNamed()) {
            // A named filter goes by its bundle when that is there and not empty, and by its name
            // otherwise. Binding an empty bundle would look for entries with an empty identifier
            // instead of the application's name.
            if (filter.bundle() && !filter.bundle()->isEmpty())
                return {QStringLiteral("e.is_sensitive = 0 AND e.source_app_bundle = ?"), {*filter.bundle()}};
            return {QStringLiteral("e.is_sensitive = 0 AND e.source_app_name = ?"), {filter.name()}};
        }
        // The bundle identifier when the entry has one, else its name: what the filter's id holds.
        return {QStringLiteral("e.is_sensitive = 0 AND (e.source_app_bundle = ? OR (e.source_app_name = ? AND "
                               "COALESCE(e.source_app_bundle, '') = ''))"),
            {filter.value(), filter.value()}};
    case Kind::Language:
        return {QStringLiteral("e.is_sensitive = 0 AND e.detected_lang = ?"), {filter.value()}};
    case Kind::Collection:
        return {QStringLiteral("e.is_sensitive = 0 AND e.collection_id = ?"), {filter.value()}};
    }
    // Reached only by a kind outside the cases above; it then lists the same entries as All.
    return {QStringLiteral("e.is_sensitive = 0"), {}};
}

// Pinned entries lead in every order: with MostUsed, a pinned entry used once stands before an
// unpinned one used 50 times. Orders by something other than time fall back on the newest copy
// among equals. The texts are literals, so the pointer stays valid.
const char *clipboardOrderTerms(ClipboardSortOrder order)
{
    switch (order) {
    case ClipboardSortOrder::Newest:
        return "e.is_pinned DESC, e.copied_at DESC";
    case ClipboardSortOrder::Oldest:
        return "e.is_pinned DESC, e.copied_at ASC";
    case ClipboardSortOrder::MostUsed:
        return "e.is_pinned DESC, e.use_count DESC, e.copied_at DESC";
    case ClipboardSortOrder::Longest:
        return "e.is_pinned DESC, e.char_count DESC, e.copied_at DESC";
    case ClipboardSortOrder::Shortest:
        return "e.is_pinned DESC, e.char_count ASC, e.copied_at DESC";
    case ClipboardSortOrder::ByApp:
        // Entries without an application name sort as if it were empty, so they stand together
        // with the empty names ahead of the named ones.
        return "e.is_pinned DESC, COALESCE(e.source_app_name, '') ASC, e.copied_at DESC";
    case ClipboardSortOrder::ByType:
        return "e.is_pinned DESC, e.content_kind ASC, e.copied_at DESC";
    }
    return "e.is_pinned DESC, e.copied_at DESC";
}

// Turns what was typed into an FTS5 query: each piece becomes a quoted prefix term, and the space
// between terms means that all of them must match. The quotes keep words such as OR and signs such
// as - from being read as query syntax. For example, foo ba"r becomes "foo"* "ba""r"*.
std::optional<QString> ClipboardDatabase::ftsMatchQuery(const QString &searchText)
{
    const QStringList pieces = searchPieces(searchText);
    // No pieces means no search, not a search without results: fetchOnGate then lists everything
    // the filter lets through.
    if (pieces.isEmpty())
        return std::nullopt;
    QStringList terms;
    for (QString piece : pieces)
        terms.append(u'"' + piece.replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\"*"));
    return terms.join(u' ');
}

// Runs a statement that begins with selectEntries() and returns its rows in order. `expected` only
// sizes the list, the statement's own LIMIT decides how many rows come: 5,000 reserves room for
// 2,000 and the list grows for the rest, while 0 or a negative number reserves one.
QList<ClipboardEntry> ClipboardDatabase::entriesOnGate(const char *sql, const QList<SQLiteBind> &binds, int expected)
{
    QList<ClipboardEntry> entries;
    // Grown step by step, a list of 2,000 entries is copied over ten times.
    entries.reserve(qBound(1, expected, 2000));
    // Handed to every readRow call of this listing, so it has to be declared outside the row
    // callback.
    ClipboardRowTexts shared;
    // Each entry is filled where it stays: no entry of 16 fields moved into the list.
    m_db.query(sql, binds, [&](const SQLiteRow &row) { ClipboardEntry::readRow(row, entries.emplaceBack(), shared); });
    return entries;
}

// Tells fetchOnGate whether a search matches so many entries that walking the list order beats
// joining the matches. Both ways give the same rows, so a wrong answer costs time only.
bool ClipboardDatabase::isDenseMatch(const QString &match, int limit)
{
    // Walking the order takes about limit × entries / matches steps, joining reads every match:
    // the walk wins from about the square root of limit × entries on (a quarter of it, as a step
    // reads an index entry and a match a whole row).
    // The kept counts hold the total: counting the entries reads a whole index, a millisecond at
    // 100,000 of them, on every keystroke of a search.
    const qint64 entries = entryCountOnGate();
    // With a limit of 200 and 100,000 entries this is the root of 5,000,000, rounded up: 2,237
    // matches make the search dense.
    const qint64 threshold = qint64(std::ceil(std::sqrt(double(qMax(limit, 1)) * double(entries) / 4.0)));
    // In a small table the threshold can exceed the number of entries: 40 entries and a limit of
    // 200 give 45, which no search could reach. An empty table gives a threshold of 0, which zero
    // matches would pass, hence the test of its own.
    if (entries == 0 || threshold >= entries)
        return false;
    // The inner LIMIT ends the count at the threshold, so a very common word costs no more than
    // that many index rows. A query that fails counts as 0 matches and leads to the join.
    const qint64 matches
        = m_db.queryText(
                  "SELECT COUNT(*) FROM (SELECT 1 FROM clipboard_fts WHERE text MATCH ? LIMIT ?);", {match, threshold})
              .value_or(QStringLiteral("0"))
              .toLongLong();
    return matches >= threshold;
}

// Builds one of four statements: index and texts mixed while the index is being built, a walk of
// the list order for dense matches, a join for the other searches, or no search at all. The values
// go in as the question marks appear: the filter's first, then the search's, the limit last.
QList<ClipboardEntry> ClipboardDatabase::fetchOnGate(
    const ClipboardSidebarFilter &filter, ClipboardSortOrder sort, const QString &searchQuery, int limit)
{
    const ClipboardFilterClause clause = clipboardFilterClause(filter);
    const std::optional<QString> match = ftsMatchQuery(searchQuery);
    QString sql = selectEntries();
    QList<SQLiteBind> binds = clause.binds;
    if (match && m_ftsPassed) {
        // The index is being made again: it answers for the entries the build has passed, the
        // texts for the rest, each piece anywhere in them, letter case ignored.
        sql += QStringLiteral("\nWHERE ") + clause.sql
            + QStringLiteral(" AND ((e.rowid <= ? AND e.rowid IN (SELECT rowid FROM clipboard_fts WHERE text MATCH ?))"
                             "\n    OR (e.rowid > ?");
        // The same rowid is bound on both sides so that the halves neither overlap nor leave a
        // gap: with 500, entry 500 is looked up in the index and entry 501 by its text.
        binds.append(*m_ftsPassed);
        binds.append(*match);
        binds.append(*m_ftsPassed);
        for (QString piece : searchPieces(searchQuery)) {
            // The backslash has to be doubled first; done last, it would also double the ones just
            // put before % and _. A typed 50%_a becomes 50\%\_a and matches only those very
            // characters.
            piece.replace(u'\\', QStringLiteral("\\\\"))
                .replace(u'%', QStringLiteral("\\%"))
                .replace(u'_', QStringLiteral("\\_"));
            sql += QStringLiteral(" AND e.text LIKE ? ESCAPE '\\'");
            binds.append(u'%' + piece + u'%');
        }
        sql += QStringLiteral("))");
    } else if (match && sort == ClipboardSortOrder::Newest && isDenseMatch(*match, limit)) {
        // Walks the list order and keeps the matches: a page of a common word reads the page's
        // rows, not every match.
        sql += QStringLiteral(" INDEXED BY idx_clipboard_pinned\nWHERE ") + clause.sql
            + QStringLiteral(" AND e.rowid IN (SELECT rowid FROM clipboard_fts WHERE text MATCH ?)");
        binds.append(*match);
    } else if (match) {
        // The search finds its matches first and the rows are sorted afterwards, which is cheap
        // while the matches are few.
        sql += QStringLiteral("\nINNER JOIN clipboard_fts f ON f.rowid = e.rowid\nWHERE ") + clause.sql
            + QStringLiteral(" AND f.text MATCH ?");
        binds.append(*match);
    } else {
        sql += QStringLiteral("\nWHERE ") + clause.sql;
    }
    sql += QStringLiteral("\nORDER BY ") + QLatin1String(clipboardOrderTerms(sort)) + QStringLiteral("\nLIMIT ?;");
    binds.append(qint64(limit));
    // The UTF-8 copy is a temporary that lives until the end of this statement, so the pointer
    // holds for the whole query but must not be kept.
    return entriesOnGate(sql.toUtf8().constData(), binds, limit);
}

QList<ClipboardEntry> ClipboardDatabase::fetch(
    const ClipboardSidebarFilter &filter, ClipboardSortOrder sort, const QString &searchQuery, int limit)
{
    return onGate([&] { return fetchOnGate(filter, sort, searchQuery, limit); });
}

// The arguments are taken by value and copied into the body, which may run after the caller's own
// variables are gone. The body also uses `this`, so the database has to outlive it.
QCoro::Task<QList<ClipboardEntry>> ClipboardDatabase::fetchAsync(
    ClipboardSidebarFilter filter, ClipboardSortOrder sort, QString searchQuery, int limit)
{
    auto task = MurmelaSQLiteGate::awaitSync([=, this] { return fetchOnGate(filter, sort, searchQuery, limit); });
    co_return co_await std::move(task);
}

// Looks one entry up by its id and returns nullopt when there is none. Unlike the listings it has
// no condition on is_sensitive.
std::optional<ClipboardEntry> ClipboardDatabase::fetchOnGate(const QString &id)
{
    const QByteArray sql = selectEntries().toUtf8() + " WHERE e.id = ? LIMIT 1;";
    const QList<ClipboardEntry> entries = entriesOnGate(sql.constData(), {id});
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first();
}

std::optional<ClipboardEntry> ClipboardDatabase::fetch(const QString &id)
{
    return onGate([&] { return fetchOnGate(id); });
}

QList<ClipboardEntry> ClipboardDatabase::recent(int limit)
{
    // A named variable, since the body only refers to it and takes its pointer when it runs.
    const QByteArray sql
        = selectEntries().toUtf8() + " WHERE e.is_sensitive = 0 ORDER BY e.is_pinned DESC, e.copied_at DESC LIMIT ?;";
    return onGate([&] { return entriesOnGate(sql.constData(), {qint64(limit)}, limit); });
}

QList<ClipboardEntry> ClipboardDatabase::recentUnpinned(int limit)
{
    return onGate([&] { return recentUnpinnedOnGate(limit); });
}

// Kept apart from recentUnpinned so that snapshotOnGate can call it while it is already in the
// gate.
QList<ClipboardEntry> ClipboardDatabase::recentUnpinnedOnGate(int limit)
{
    const QByteArray sql
        = selectEntries().toUtf8() + " WHERE e.is_sensitive = 0 AND e.is_pinned = 0 ORDER BY e.copied_at DESC LIMIT ?;";
    return entriesOnGate(sql.constData(), {qint64(limit)}, limit);
}

// The newest entries still waiting for a summary: at least 120 characters long, none stored yet,
// and fewer than kMaxClassifyAttempts tries. applyClassification adds a try even when it brings no
// summary, so an entry that never gets one drops out of this list in the end.
QList<ClipboardEntry> ClipboardDatabase::unclassified(int limit)
{
    const QByteArray sql = selectEntries().toUtf8()
        + "\nWHERE e.is_sensitive = 0 AND e.char_count >= 120\n  AND (e.summary IS NULL OR e.summary = '')\n"
          "  AND e.classify_attempts < ?\nORDER BY e.copied_at DESC\nLIMIT ?;";
    return onGate([&] { return entriesOnGate(sql.constData(), {qint64(kMaxClassifyAttempts), qint64(limit)}, limit); });
}

qint64 ClipboardDatabase::count()
{
    return onGate([&] {
        return m_db.queryText("SELECT COUNT(*) FROM clipboard_entries;").value_or(QStringLiteral("0")).toLongLong();
    });
}

// The kind rows add up to the number of entries, as each entry has one content kind; the
// application and language rows would miss entries without either. COALESCE turns the NULL that
// SUM gives for no rows into 0.
qint64 ClipboardDatabase::entryCountOnGate()
{
    const char *sql = facetCountsKept()
        ? "SELECT COALESCE(SUM(entries), 0) FROM clipboard_facet_counts WHERE facet = 'kind';"
        : "SELECT COUNT(*) FROM clipboard_entries;";
    return m_db.queryText(sql).value_or(QStringLiteral("0")).toLongLong();
}

// Both statements return the total, the characters and the oldest time in the same three columns,
// so one reader serves either.
ClipboardStats ClipboardDatabase::statsOnGate()
{
    // The kept counts when they are kept, else every entry's covering index row.
    const char *sql = facetCountsKept()
        ? "SELECT COALESCE(SUM(entries), 0), COALESCE(SUM(characters), 0), "
          "(SELECT MIN(copied_at) FROM clipboard_entries) FROM clipboard_facet_counts WHERE facet = 'kind';"
        : "SELECT COUNT(*), COALESCE(SUM(char_count), 0), MIN(copied_at) FROM clipboard_entries "
          "INDEXED BY idx_clipboard_facets;";
    ClipboardStats stats;
    m_db.query(sql, {}, [&](const SQLiteRow &row) {
        stats.totalItems = row.int64(0);
        stats.totalCharacters = row.int64(1);
        // MIN gives NULL for an empty table; the oldest time then stays unset instead of being
        // parsed from an empty text.
        if (!row.isNull(2))
            stats.oldestCopiedAt = ClipboardTimes::parse(row.text(2));
    });
    return stats;
}

ClipboardStats ClipboardDatabase::stats()
{
    return onGate([&] { return statsOnGate(); });
}

namespace {

// The sidebar's four statements: kinds with the totals, applications, languages, collections.
struct FacetStatements
{
    // readFacets reads by position, so both sets below must keep the same columns in the same
    // order. The statements for applications and languages take one value, their limit; those for
    // kinds and collections take none.
    const char *kinds;
    const char *apps;
    const char *languages;
    const char *collections;
};

// From the kept counts; an application's detail is '=' and the bundle, or '' without one.
constexpr FacetStatements kKeptFacets {
    "SELECT value, entries, pinned, used FROM clipboard_facet_counts WHERE facet = 'kind' AND entries > 0;",
    "SELECT value, CASE WHEN detail = '' THEN NULL ELSE substr(detail, 2) END, entries FROM clipboard_facet_counts\n"
    "WHERE facet = 'app' AND entries > 0 ORDER BY entries DESC, value, detail LIMIT ?;",
    "SELECT value, entries FROM clipboard_facet_counts WHERE facet = 'lang' AND entries > 0\n"
    "ORDER BY entries DESC, value LIMIT ?;",
    "SELECT c.id, c.slug, c.name, c.kind, c.icon, c.created_at, n.entries FROM clipboard_collections c\n"
    "JOIN clipboard_facet_counts n ON n.facet = 'collection' AND n.value = c.id AND n.entries > 0\n"
    "ORDER BY c.name COLLATE NOCASE;",
};

// From every entry. No row of a sensitive copy is kept, so the counts need no condition on it and
// read the covering indexes alone; one pass over the covering index gives the totals and the kinds.
constexpr FacetStatements kCountedFacets {
    "SELECT content_kind, COUNT(*), SUM(is_pinned <> 0), SUM(use_count > 0)\n"
    "FROM clipboard_entries INDEXED BY idx_clipboard_facets GROUP BY content_kind;",
    "SELECT source_app_name, source_app_bundle, COUNT(*) AS c\nFROM clipboard_entries\n"
    "WHERE source_app_name IS NOT NULL AND source_app_name != ''\n"
    "GROUP BY source_app_name, source_app_bundle\nORDER BY c DESC, source_app_name, source_app_bundle\nLIMIT ?;",
    "SELECT detected_lang, COUNT(*) AS c\nFROM clipboard_entries\n"
    "WHERE detected_lang IS NOT NULL AND detected_lang != ''\nGROUP BY detected_lang\n"
    "ORDER BY c DESC, detected_lang\nLIMIT ?;",
    "SELECT c.id, c.slug, c.name, c.kind, c.icon, c.created_at, n.c FROM clipboard_collections c\n"
    "JOIN (SELECT collection_id, COUNT(*) AS c FROM clipboard_entries\n"
    "      WHERE collection_id IS NOT NULL GROUP BY collection_id) n ON n.collection_id = c.id\n"
    "ORDER BY c.name COLLATE NOCASE;",
};

// Fills the facets from either set of statements. The totals come from the kind rows alone, and
// the lists keep the order in which the statements deliver them.
ClipboardFacets readFacets(SQLiteConnection &db, const FacetStatements &statements, int limitApps, int limitLangs)
{
    ClipboardFacets facets;
    db.query(statements.kinds, {}, [&](const SQLiteRow &row) {
        facets.total += row.int64(1);
        facets.pinned += row.int64(2);
        facets.recentlyUsed += row.int64(3);
        // A stored kind the enumeration doesn't know still counts in the totals above but gets no
        // place in byKind, so the kinds can add up to less than the total.
        if (const std::optional<ClipboardContentKind> kind = fromRaw<ClipboardContentKind>(row.text(0)))
            facets.byKind[*kind] += row.int64(1);
    });
    db.query(statements.apps, {qint64(limitApps)}, [&](const SQLiteRow &row) {
        // Name and bundle together make a row: one name under two bundles appears twice, each with
        // its own count.
        facets.byApp.append({row.text(0), row.optionalText(1), row.int64(2)});
    });
    db.query(statements.languages, {qint64(limitLangs)}, [&](const SQLiteRow &row) {
        facets.byLanguage.append({row.text(0), row.int64(1)});
    });
    db.query(statements.collections, {}, [&](const SQLiteRow &row) {
        // The statements join collections with their counts, so a collection without entries does
        // not appear here, while collectionsOnGate lists it.
        facets.collections.append({collectionFrom(row), row.int64(6)});
    });
    return facets;
}

} // namespace

ClipboardFacets ClipboardDatabase::facetsOnGate(int limitApps, int limitLangs)
{
    if (!facetCountsKept())
        return countFacetsOnGate(limitApps, limitLangs);
    return readFacets(m_db, kKeptFacets, limitApps, limitLangs);
}

// Counts from the entries themselves whether or not the kept counts are there, so its result does
// not depend on them.
ClipboardFacets ClipboardDatabase::countFacetsOnGate(int limitApps, int limitLangs)
{
    return readFacets(m_db, kCountedFacets, limitApps, limitLangs);
}

ClipboardFacets ClipboardDatabase::facets(int limitApps, int limitLangs)
{
    return onGate([&] { return facetsOnGate(limitApps, limitLangs); });
}

QList<ClipboardCollection> ClipboardDatabase::collectionsOnGate()
{
    QList<ClipboardCollection> collections;
    m_db.query("SELECT id, slug, name, kind, icon, created_at FROM clipboard_collections ORDER BY name COLLATE NOCASE;",
        {}, [&](const SQLiteRow &row) { collections.append(collectionFrom(row)); });
    return collections;
}

QList<ClipboardCollection> ClipboardDatabase::collections()
{
    return onGate([&] { return collectionsOnGate(); });
}

// Everything is read within one stay in the gate, so no other work on the gate can fall between
// the list, the facets and the totals and make them disagree.
ClipboardSnapshot ClipboardDatabase::snapshotOnGate(const ClipboardSidebarFilter &filter, ClipboardSortOrder sort,
    const QString &searchQuery, int limit, int limitApps, int limitLangs, ClipboardShortLimits shortLists)
{
    ClipboardSnapshot snapshot {
        fetchOnGate(filter, sort, searchQuery, limit), facetsOnGate(limitApps, limitLangs), statsOnGate(), {}, {}};
    // A limit of 0 leaves the short list empty and saves its query.
    if (shortLists.pinned > 0)
        snapshot.pinned
            = fetchOnGate(ClipboardSidebarFilter::pinned(), ClipboardSortOrder::Newest, {}, shortLists.pinned);
    if (shortLists.recent > 0)
        snapshot.recent = recentUnpinnedOnGate(shortLists.recent);
    return snapshot;
}

ClipboardSnapshot ClipboardDatabase::snapshot(const ClipboardSidebarFilter &filter, ClipboardSortOrder sort,
    const QString &searchQuery, int limit, int limitApps, int limitLangs, ClipboardShortLimits shortLists)
{
    return onGate([&] { return snapshotOnGate(filter, sort, searchQuery, limit, limitApps, limitLangs, shortLists); });
}

// By value for the same reason as in fetchAsync: the body reads the copies, not the caller's
// variables.
QCoro::Task<ClipboardSnapshot> ClipboardDatabase::snapshotAsync(ClipboardSidebarFilter filter, ClipboardSortOrder sort,
    QString searchQuery, int limit, int limitApps, int limitLangs, ClipboardShortLimits shortLists)
{
    auto task = MurmelaSQLiteGate::awaitSync(
        [=, this] { return snapshotOnGate(filter, sort, searchQuery, limit, limitApps, limitLangs, shortLists); });
    co_return co_await std::move(task);
}

// Changes.

bool ClipboardDatabase::deleteEntry(const QString &id)
{
    return deleteEntries({id});
}

bool ClipboardDatabase::deleteEntries(const QSet<QString> &ids)
{
    // Nothing to delete counts as success and opens no transaction.
    if (ids.isEmpty())
        return true;
    return onGate([&] {
        return m_db.transaction([&] {
            for (const QString &id : ids) {
                // The index row goes first because its rowid is looked up through the entry. With
                // the entry already gone, the inner SELECT would find nothing and the words would
                // stay in the index. An id that isn't there deletes nothing.
                if (!m_db.run("DELETE FROM clipboard_fts WHERE rowid = "
                              "(SELECT rowid FROM clipboard_entries WHERE id = ?);",
                        {id})
                    || !m_db.run("DELETE FROM clipboard_entries WHERE id = ?;", {id}))
                    return false;
            }
            return true;
        });
    });
}

// Deletes the given rows from index and table, within the caller's transaction, and returns how
// many went, or nullopt at the first failure. While trimming it may stop early, so the caller must
// compare the number with what it passed in.
std::optional<qsizetype> ClipboardDatabase::deleteRowsOnGate(const QList<qint64> &rowids, bool trimming)
{
    // Before the deleted entries' words reach the index: FTS5 would merge its segments as it
    // writes them at the commit, for as long as that takes.
    if (trimming && !m_mergesHeld && !rowids.isEmpty()) {
        // Set before the statement runs: should that fail, or the transaction be undone,
        // releaseMergesOnGate still sees the flag and writes the defaults back.
        m_mergesHeld = true;
        if (!m_db.exec(fullTextMerges::held("clipboard_fts").constData()))
            return std::nullopt;
    }
    qsizetype deleted = 0;
    for (const qint64 rowid : rowids) {
        if (!m_db.run("DELETE FROM clipboard_fts WHERE rowid = ?;", {rowid})
            || !m_db.run("DELETE FROM clipboard_entries WHERE rowid = ?;", {rowid}))
            return std::nullopt;
        // Counted before the gate is asked about, so an interrupted step has deleted at least one
        // entry and a busy gate can't keep the trim from advancing.
        ++deleted;
        if (!trimming)
            continue;
        if (m_trims->afterDeletion)
            m_trims->afterDeletion();
        // Another thread (a read of the main thread, say) waits for the gate: the rest goes in
        // the next step.
        if (MurmelaSQLiteGate::isAwaited())
            break;
    }
    return deleted;
}

// Deletes at most `limit` unpinned entries in one transaction, first those too old, then those too
// many. `more` asks the caller for another step, `completed` tells whether the transaction went
// through. A retentionDays or maxItems below 1 turns that rule off.
ClipboardDatabase::RetentionStep ClipboardDatabase::retentionStepOnGate(
    int maxItems, int retentionDays, int limit, bool trimming)
{
    RetentionStep step;
    qint64 left = qMax(limit, 1);
    // The index rows of the deleted entries go with them: no rebuild of the whole index.
    step.completed = m_db.transaction([&] {
        if (retentionDays >= 1) {
            // The cutoff is written by ClipboardTimes like the stored times, since SQLite compares
            // the two as texts. An entry copied exactly at the cutoff stays.
            const QString cutoff = ClipboardTimes::write(
                QDateTime::currentDateTimeUtc().addSecs(-qint64(retentionDays) * kSecondsPerDay));
            QList<qint64> old;
            const bool read = m_db.query("SELECT rowid FROM clipboard_entries INDEXED BY idx_clipboard_copied_at "
                                         "WHERE copied_at < ? AND is_pinned = 0 ORDER BY copied_at ASC LIMIT ?;",
                {cutoff, left}, [&](const SQLiteRow &row) { old.append(row.int64(0)); });
            const std::optional<qsizetype> deleted = read ? deleteRowsOnGate(old, trimming) : std::nullopt;
            if (!deleted)
                return false;
            left -= *deleted;
            // With a limit of 50, 50 rows deleted use the step up, and 12 deleted of 50 read mean
            // that the gate was wanted; both ask for another step. 20 read and deleted leave 30
            // for the rule on the number of entries. Returning true keeps what was deleted so far.
            if (left == 0 || *deleted < old.size()) {
                step.more = true;
                return true;
            }
        }
        if (maxItems < 1)
            return true;
        // The kept counts, which the triggers keep in step within this transaction; the entries'
        // own counts when they are not kept.
        qint64 total = 0;
        qint64 pinned = 0;
        if (facetCountsKept()) {
            if (!m_db.query("SELECT COALESCE(SUM(entries), 0), COALESCE(SUM(pinned), 0) FROM clipboard_facet_counts "
                            "WHERE facet = 'kind';",
                    {}, [&](const SQLiteRow &row) {
                        total = row.int64(0);
                        pinned = row.int64(1);
                    }))
                return false;
        } else {
            const auto counted = m_db.queryText("SELECT COUNT(*) FROM clipboard_entries;");
            const auto pinnedCounted = m_db.queryText("SELECT COUNT(*) FROM clipboard_entries WHERE is_pinned = 1;");
            if (!counted || !pinnedCounted)
                return false;
            total = counted->toLongLong();
            pinned = pinnedCounted->toLongLong();
        }
        // 1,050 entries with a maximum of 1,000 give an excess of 50. As pinned entries count in
        // the total, it can be more than may be deleted.
        const qint64 excess = total - maxItems;
        if (excess <= 0)
            return true;
        // The oldest beyond the newest `maxItems` (pinned ones count among those); pinned stay.
        // Of the oldest `left` + pinned entries at least `left` are unpinned.
        QList<qint64> beyond;
        // With an excess of 50, 30 left and 5 pinned entries, the 35 oldest are read: at most 5
        // are pinned, so 30 can be deleted. With an excess of 10 only the 10 oldest are read, and
        // if 3 of them are pinned, 7 go.
        const bool read
            = m_db.query("SELECT rowid, is_pinned FROM clipboard_entries INDEXED BY idx_clipboard_copied_at "
                         "ORDER BY copied_at ASC LIMIT ?;",
                {qMin(excess, left + pinned)}, [&](const SQLiteRow &row) {
                    if (row.int64(1) == 0 && beyond.size() < left)
                        beyond.append(row.int64(0));
                });
        const std::optional<qsizetype> deleted = read ? deleteRowsOnGate(beyond, trimming) : std::nullopt;
        if (!deleted)
            return false;
        // Another step is due when this one was full or cut short, not while the total is above
        // the maximum: pinned entries may hold it there for good, and the loops in the callers
        // would never end.
        step.more = beyond.size() == left || *deleted < beyond.size();
        return true;
    });
    // `more` may have been set before the transaction failed; a failed step must not ask for
    // another.
    step.more = step.more && step.completed;
    return step;
}

// Runs the steps one after another until none is due. Each enters the gate anew, so other work can
// get in between. When a step fails, the deletions of the earlier ones stay.
bool ClipboardDatabase::applyRetention(int maxItems, int retentionDays)
{
    for (;;) {
        const RetentionStep step
            = onGate([&] { return retentionStepOnGate(maxItems, retentionDays, m_trims->stepLimit); });
        if (!step.completed || !step.more)
            return step.completed;
    }
}

QCoro::Task<bool> ClipboardDatabase::trimAsync(int maxItems, int retentionDays)
{
    // The number is taken at the call and not when a body runs, so the turns follow the order of
    // the calls.
    const quint64 turn = ++m_trims->latest;
    return trimSteps(m_trims, this, turn, maxItems, retentionDays);
}

// A coroutine with its own hold on the shared trim state, which therefore stays valid even when
// the database is gone. For that reason `db` may be used only inside the bodies, after the turn
// has been checked there.
QCoro::Task<bool> ClipboardDatabase::trimSteps(
    std::shared_ptr<Trims> trims, ClipboardDatabase *db, quint64 turn, int maxItems, int retentionDays)
{
    // Only the bodies touch the store: one that goes away stops its trims first and waits for
    // the body queued, which then finds them stopped.
    const auto onGate = [trims, turn](std::function<RetentionStep()> body) {
        return MurmelaSQLiteGate::awaitSync([trims, turn, body = std::move(body)]() -> RetentionStep {
            // The empty result reads as not completed, so a trim that may no longer run ends with
            // false, just like one that failed.
            if (!trims->runs(turn))
                return {};
            return body();
        });
    };
    for (;;) {
        auto deleting = onGate([=] {
            const RetentionStep step = db->retentionStepOnGate(maxItems, retentionDays, trims->stepLimit, true);
            if (trims->afterStep)
                trims->afterStep();
            // This trim ends here and queues nothing more, so FTS5's own merges have to be turned
            // back on in the same body.
            if (!step.completed)
                db->releaseMergesOnGate();
            return step;
        });
        const RetentionStep deleted = co_await std::move(deleting);
        if (!deleted.completed)
            co_return false;
        // What the step wrote into the index is merged before the next one, a piece at a time.
        for (bool more = true; more;) {
            if (!trims->runs(turn))
                co_return false;
            // Each piece is a body of its own with at most mergePages of work, so others waiting
            // for the gate get their turn between pieces.
            auto merging = onGate([=] {
                const RetentionStep piece = db->mergeStepOnGate(trims->mergePages);
                if (trims->afterMerge)
                    trims->afterMerge();
                if (!piece.completed)
                    db->releaseMergesOnGate();
                return piece;
            });
            const RetentionStep merged = co_await std::move(merging);
            if (!merged.completed)
                co_return false;
            more = merged.more;
        }
        // The last step turns the merges back on, and the trim reports success only if that worked
        // too.
        if (!deleted.more) {
            auto releasing = onGate([=] { return RetentionStep {db->releaseMergesOnGate(), false}; });
            co_return (co_await std::move(releasing)).completed;
        }
        // Ending here leaves the merges held and the flag set, so the next trim that runs to its
        // end merges what is left and releases them.
        if (!trims->runs(turn))
            co_return false;
    }
}

// Merges a piece of the full-text index; `more` tells whether there may be further work. Without
// held merges it has nothing to do, which lets a trim that deleted nothing pass straight through.
ClipboardDatabase::RetentionStep ClipboardDatabase::mergeStepOnGate(int pages)
{
    if (!m_mergesHeld)
        return {true, false};
    sqlite3 *handle = m_db.handle();
    // The difference between the two readings is what counts: from 1,000 to 1,001 there was
    // nothing to merge, from 1,000 to 1,004 another piece follows.
    const sqlite3_int64 before = sqlite3_total_changes64(handle);
    // At least 1, because FTS5 gives a negative number in this command another meaning.
    if (!m_db.run("INSERT INTO clipboard_fts(clipboard_fts, rank) VALUES('merge', ?);", {qint64(qMax(pages, 1))}))
        return {};
    // FTS5 counts fewer than two changes for a merge that found nothing to merge.
    return {true, sqlite3_total_changes64(handle) - before >= 2};
}

// Writes FTS5's merge settings back to their defaults. The flag is cleared only after that has
// worked, so a later call tries again.
bool ClipboardDatabase::releaseMergesOnGate()
{
    if (!m_mergesHeld)
        return true;
    if (!m_db.exec(fullTextMerges::defaults("clipboard_fts").constData())) {
        m_db.reportOnce(QStringLiteral("full-text merges not turned back on"));
        return false;
    }
    m_mergesHeld = false;
    return true;
}

void ClipboardDatabase::restoreMergesOnGate()
{
    // A trim that could not end (the application was killed) left FTS5's own merges off.
    const QByteArray changed = "SELECT COUNT(*) FROM clipboard_fts_config WHERE (k = 'automerge' AND v <> "
        + QByteArray::number(fullTextMerges::kAutomerge) + ") OR (k = 'crisismerge' AND v <> "
        + QByteArray::number(fullTextMerges::kCrisismerge) + ");";
    // Only settings that differ from the defaults are counted; an option without a row was never
    // changed. The flag is set from the result so that the call below either writes the defaults
    // or does nothing.
    m_mergesHeld = m_db.queryText(changed.constData()).value_or(QStringLiteral("0")) != QStringLiteral("0");
    releaseMergesOnGate();
}

void ClipboardDatabase::stopRetention()
{
    // Only raises the flag and does not wait: a body already running finishes its step.
    m_trims->stopped = true;
}

// Returns whether both tables were cleared. When pinned entries are kept, the entries must go
// first, since the index rows to delete are found by their entry being gone; the other way round
// none would be found.
bool ClipboardDatabase::deleteAll(bool keepPinned)
{
    return onGate([&] {
        return m_db.transaction([&] {
            if (!keepPinned)
                return m_db.run("DELETE FROM clipboard_fts;") && m_db.run("DELETE FROM clipboard_entries;");
            return m_db.run("DELETE FROM clipboard_entries WHERE is_pinned = 0;")
                && m_db.run("DELETE FROM clipboard_fts WHERE rowid NOT IN (SELECT rowid FROM clipboard_entries);");
        });
    });
}

// Stores 1 or 0, the values that conditions such as is_pinned = 1 compare with. An id that isn't
// there changes no row.
bool ClipboardDatabase::setPinned(const QString &id, bool pinned)
{
    return onGate([&] {
        return m_db.run("UPDATE clipboard_entries SET is_pinned = ? WHERE id = ?;", {qint64(pinned ? 1 : 0), id});
    });
}

QCoro::Task<bool> ClipboardDatabase::deleteEntriesAsync(QSet<QString> ids)
{
    // The set is moved into the body, which then owns it for as long as it waits in the queue.
    auto task = MurmelaSQLiteGate::awaitSync([ids = std::move(ids), this] { return deleteEntries(ids); });
    co_return co_await std::move(task);
}

QCoro::Task<bool> ClipboardDatabase::deleteAllAsync(bool keepPinned)
{
    auto task = MurmelaSQLiteGate::awaitSync([keepPinned, this] { return deleteAll(keepPinned); });
    co_return co_await std::move(task);
}

QCoro::Task<bool> ClipboardDatabase::setPinnedAsync(QString id, bool pinned)
{
    auto task = MurmelaSQLiteGate::awaitSync([id = std::move(id), pinned, this] { return setPinned(id, pinned); });
    co_return co_await std::move(task);
}

// The addition is done by SQLite in one statement, so no count read earlier can overwrite a newer
// one.
bool ClipboardDatabase::incrementUseCount(const QString &id)
{
    return onGate(
        [&] { return m_db.run("UPDATE clipboard_entries SET use_count = use_count + 1 WHERE id = ?;", {id}); });
}

QCoro::Task<bool> ClipboardDatabase::incrementUseCountAsync(QString id)
{
    auto task = MurmelaSQLiteGate::awaitSync([id = std::move(id), this] { return incrementUseCount(id); });
    co_return co_await std::move(task);
}

// Stores one classification result and counts the try. A missing summary or collection clears the
// stored one, whereas a missing language keeps what was detected before.
bool ClipboardDatabase::applyClassification(const QString &id, const std::optional<QString> &summary,
    const QStringList &tags, const std::optional<QString> &collectionID, const std::optional<QString> &detectedLang)
{
    // An empty summary is stored as NULL, so that having none looks the same however it came
    // about; unclassified() accepts both forms.
    const std::optional<QString> storedSummary = summary && !summary->isEmpty() ? summary : std::nullopt;
    // The tags go into one text column as a JSON array; no tags give [] and not NULL.
    const QString tagsJson
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact));
    return onGate([&] {
        return m_db.run("UPDATE clipboard_entries\nSET summary = ?, ai_tags = ?, collection_id = ?, "
                        "detected_lang = COALESCE(?, detected_lang), classify_attempts = classify_attempts + 1\n"
                        "WHERE id = ?;",
            {ClipboardDatabaseSchema::optionalBind(storedSummary), tagsJson,
                ClipboardDatabaseSchema::optionalBind(collectionID),
                ClipboardDatabaseSchema::optionalBind(detectedLang), id});
    });
}

// Works on the entries passed in alone and needs no gate. Missing values are written as empty
// strings, so each object has the same keys. An empty list gives an empty array.
std::optional<QByteArray> ClipboardDatabase::exportJSON(const QList<ClipboardEntry> &entries)
{
    QJsonArray array;
    for (const ClipboardEntry &entry : entries) {
        // QJsonObject keeps its keys sorted.
        QJsonObject object;
        object.insert(QStringLiteral("id"), entry.id);
        object.insert(QStringLiteral("text"), entry.text);
        object.insert(QStringLiteral("copied_at"), ClipboardTimes::write(entry.copiedAt));
        object.insert(QStringLiteral("source_app"), entry.sourceAppName.value_or(QString()));
        object.insert(QStringLiteral("content_kind"), toRaw(entry.contentKind));
        object.insert(QStringLiteral("detected_lang"), entry.detectedLang.value_or(QString()));
        object.insert(QStringLiteral("use_count"), entry.useCount);
        object.insert(QStringLiteral("is_pinned"), entry.isPinned);
        object.insert(QStringLiteral("summary"), entry.summary.value_or(QString()));
        // A real JSON array here, not the text of one that applyClassification puts into the
        // column.
        object.insert(QStringLiteral("ai_tags"), QJsonArray::fromStringList(entry.aiTags));
        object.insert(QStringLiteral("collection_id"), entry.collectionID.value_or(QString()));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace murmela
