// The paged note list, the smart collections and the full-text search of the notes database.
#include <cmath>
#include <functional>

#include <sqlite3.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseQueries.h"
#include "notes/database/NotesDatabaseSchema.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

namespace {

// One "?" per value, comma-separated, each value bound in order.
QString placeholders(const QStringList &values, QList<SQLiteBind> &binds)
{
    QString text;
    for (const QString &value : values) {
        text += text.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        binds.append(value);
    }
    return text;
}

QString likePattern(const QString &search)
{
    QString escaped = search;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool hasOpenTask(const NoteChecklist &checklist)
{
    return std::any_of(checklist.begin(), checklist.end(),
        [](const NoteChecklistItem &item) { return !item.checked && !NotesEmptyGuard::isBlank(item.text); });
}

// A wider net than the rule (SQL trims only spaces, and takes only a line whose "checked" is
// false): a note must pass both.
constexpr const char *kOpenTaskNet
    = " AND CASE WHEN json_valid(n.checklist_json) THEN EXISTS (SELECT 1 FROM json_each(n.checklist_json) j WHERE "
      "json_type(j.value, '$.checked') = 'false' AND length(trim(json_extract(j.value, '$.text'))) > 0) ELSE 0 END";

// Whether each note was made on the local today. The day's first and the next day's first instants
// are found once: a note's time turned into a local date, and a local time compared, each ask the
// C library's time zone again (a stat of /etc/localtime every time), a third of the page.
std::function<bool(const NoteItem &)> createdToday()
{
    const QDate today = QDate::currentDate();
    const qint64 from = today.startOfDay().toMSecsSinceEpoch();
    const qint64 to = today.addDays(1).startOfDay().toMSecsSinceEpoch();
    return [from, to](const NoteItem &note) {
        const qint64 created = note.createdAt.toMSecsSinceEpoch();
        return note.createdAt.isValid() && created >= from && created < to;
    };
}

QString ftsTermsQuery(const QString &text, bool prefix)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression letterOrNumber(
        QStringLiteral("[\\p{L}\\p{N}]"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList terms;
    for (QString piece : text.split(whiteSpace, Qt::SkipEmptyParts)) {
        // Pure punctuation makes no term. Quoted, a term is only ever text to match: operators
        // (OR, NOT, AND), hyphens, colons and carets reach the tokenizer, not the query parser.
        if (!piece.contains(letterOrNumber))
            continue;
        piece.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms.append(QLatin1Char('"') + piece + (prefix ? QLatin1String("\"*") : QLatin1String("\"")));
    }
    return terms.join(QLatin1Char(' '));
}

} // namespace

QString NotesDatabase::ftsPrefixQuery(const QString &text)
{
    return ftsTermsQuery(text, true);
}

QString NotesDatabase::ftsWholeWordQuery(const QString &text)
{
    return ftsTermsQuery(text, false);
}

bool NotesDatabase::shortPrefixesOnly(const QString &text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = text.split(whiteSpace, Qt::SkipEmptyParts);
    return std::all_of(pieces.begin(), pieces.end(),
        [](const QString &piece) { return piece.size() <= NotesDatabaseSchema::kLongestIndexedPrefix; });
}

bool NotesDatabase::matchesMany(const char *countSql, const QList<SQLiteBind> &binds, int many)
{
    QList<SQLiteBind> bounded = binds;
    bounded.append(qint64(many));
    return m_db.queryText(countSql, bounded).value_or(QString()).toLongLong() >= many;
}

NotesDatabase::FileStamp NotesDatabase::fileStamp()
{
    return {m_db.queryText("PRAGMA data_version;").value_or(QString()).toLongLong(),
        sqlite3_total_changes64(m_db.handle()), m_db.opens()};
}

bool NotesDatabase::tagIsCommon(const QString &tagID)
{
    // Counting up to kDenseMatches links was a fifth of a common tag's page, on every page of it;
    // the answer only changes with a write. The data version moves with another connection's
    // commits, the total of changes with this connection's own.
    const FileStamp counted = fileStamp();
    if (counted != m_commonTagsCounted) {
        m_commonTags.clear();
        m_commonTagsCounted = counted;
    }
    if (const auto known = m_commonTags.constFind(tagID); known != m_commonTags.constEnd())
        return *known;
    const bool common
        = matchesMany("SELECT count(*) FROM (SELECT 1 FROM note_tag_links WHERE tag_id = ? LIMIT ?)", {tagID});
    m_commonTags.insert(tagID, common);
    return common;
}

void NotesDatabase::setShortPrefixCrossing(const ShortPrefixCrossing &crossing)
{
    onGate([&] { m_shortPrefixCrossing = crossing; });
}

NotesDatabase::SearchPlan NotesDatabase::searchPlan(const QString &text, int pageSize)
{
    return onGate([&] {
        const SQLiteConnection::Reading reading(m_db);
        const QString match = ftsPrefixQuery(text);
        return match.isEmpty() || !isFullTextReady() ? SearchPlan::none
                                                     : chooseSearchPlan(text, match, std::max(1, pageSize)).plan;
    });
}

NotesDatabase::SearchChoice NotesDatabase::shortPrefixChoice(const QString &match, qint64 pageRows)
{
    // A short prefix is held whole by a prefix index, so a probe is one look-up; the walk reads
    // every match into its set first. The notes are counted by their rowids, the share of matches
    // on the newest of them (the full-text table holds the live notes only, so a trashed one
    // counts as a miss). One read of the newest matches settles both: those within the sample
    // come first, and the same rowids are the list handed to a page of few matches.
    const ShortPrefixCrossing &crossing = m_shortPrefixCrossing;
    const int walkFrom = std::max(1, crossing.walkFrom);
    qint64 first = 0;
    qint64 last = 0;
    m_db.query("SELECT (SELECT min(rowid) FROM notes), (SELECT max(rowid) FROM notes);", {}, [&](const SQLiteRow &row) {
        first = row.int64(0);
        last = row.int64(1);
    });
    const qint64 notes = last - first + 1;
    const qint64 from = std::max(first - 1, last - qint64(std::max(1, crossing.sampleNotes)));
    // The matches a probe needs among the newest notes, at a probe's cost.
    const auto needed = [&](double probeCost) -> qint64 {
        const double share = notes > 0 ? std::sqrt(probeCost * double(pageRows) / double(notes)) : 2.0;
        if (last <= 0 || share > 1)
            return -1;
        return std::max<qint64>(1, qint64(std::ceil(share * double(last - from))));
    };
    QList<qint64> rowids;
    qint64 sampled = 0;
    const auto sample = [&](qint64 limit) {
        rowids.clear();
        sampled = 0;
        m_db.query("SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? ORDER BY rowid DESC LIMIT ?;",
            {match, std::max<qint64>(walkFrom, limit)}, [&](const SQLiteRow &row) {
                rowids.append(row.int64(0));
                if (rowids.back() > from)
                    ++sampled;
            });
    };
    // Read first as for an index of one segment, the cheapest probe: a prefix of no match, or of
    // too few for a probe, is settled without counting the segments.
    const qint64 neededInOne = needed(crossing.probeCost);
    sample(neededInOne);
    if (neededInOne < 0 || sampled < neededInOne)
        return listedOrWalked(rowids, walkFrom);
    // The index's segments, one seek each in its table of terms: the writes since the last merge
    // add segments, and with them the probe's cost (at 100,000 notes "do" probed at 2.6 ms
    // against a walk of 7.4 ms in one segment, and took as long as the walk in nine).
    const qint64 segments = crossing.probeCostPerSegment > 0
        ? std::max<qint64>(1,
            m_db.queryText("WITH RECURSIVE s(id) AS (SELECT min(segid) FROM notes_fts_idx UNION ALL SELECT (SELECT "
                           "min(segid) FROM notes_fts_idx WHERE segid > s.id) FROM s WHERE s.id IS NOT NULL) "
                           "SELECT count(id) FROM s;")
                .value_or(QString())
                .toLongLong())
        : 1;
    const qint64 neededInAll = needed(crossing.probeCost + crossing.probeCostPerSegment * double(segments - 1));
    if (neededInAll > neededInOne)
        sample(neededInAll);
    if (neededInAll >= 0 && sampled >= neededInAll)
        return {SearchPlan::probe, {}, 0};
    return listedOrWalked(rowids, walkFrom);
}

NotesDatabase::SearchChoice NotesDatabase::listedOrWalked(const QList<qint64> &rowids, int walkFrom)
{
    if (rowids.isEmpty())
        return {SearchPlan::none, {}, 0};
    if (rowids.size() >= walkFrom)
        return {SearchPlan::walk, {}, 0};
    QString listed = QStringLiteral("[");
    for (const qint64 rowid : rowids)
        listed += QString::number(rowid) + QLatin1Char(',');
    listed.back() = QLatin1Char(']');
    return {SearchPlan::listed, listed, rowids.size()};
}

NotesDatabase::SearchChoice NotesDatabase::listedOrWalked(const QString &match, int walkFrom)
{
    QList<qint64> rowids;
    m_db.query("SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? LIMIT ?;", {match, qint64(walkFrom)},
        [&](const SQLiteRow &row) { rowids.append(row.int64(0)); });
    return listedOrWalked(rowids, walkFrom);
}

NotesDatabase::SearchChoice NotesDatabase::chooseSearchPlan(
    const QString &search, const QString &match, qint64 pageRows)
{
    // The whole list needs every match anyway: they are read once and sorted.
    if (pageRows <= 0)
        return {SearchPlan::sorted, {}, 0};
    // A few matches are read once, here, and handed to the page as they are: the index is not
    // asked again. More are walked along the list order: the walk pays for the notes it passes,
    // sorting for each match, so the walk wins from far fewer matches.
    if (shortPrefixesOnly(search))
        return shortPrefixChoice(match, pageRows);
    // A term longer than the prefix indexes makes the index merge every term that starts with
    // it, again for each note a probe checks: it is never probed. Counting a long prefix's matches
    // merges its terms' lists as the statement does again; the whole words match fewer notes and
    // are read as they stand, so enough of them settle the walk at once.
    if (matchesMany("SELECT count(*) FROM (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? LIMIT ?)",
            {ftsWholeWordQuery(search)}, kDenseWalkMatches))
        return {SearchPlan::walk, {}, 0};
    return listedOrWalked(match, kDenseWalkMatches);
}

std::optional<QString> NotesDatabase::openTaskPage(
    const QString &conditions, const QList<SQLiteBind> &binds, qsizetype skip, qsizetype count)
{
    QString page;
    qsizetype picked = 0;
    bool netFailed = false;
    const QByteArray walk
        = (QStringLiteral("SELECT n.rowid, n.checklist_json FROM notes n WHERE ") + conditions).toUtf8();
    const QByteArray net
        = (QStringLiteral("SELECT 1 FROM notes n WHERE n.rowid = ?") + QLatin1String(kOpenTaskNet)).toUtf8();
    const bool walked = m_db.queryWhile(walk.constData(), binds, [&](const SQLiteRow &row) {
        const qint64 rowid = row.int64(0);
        bool open = false;
        // The form the app writes has a boolean "checked" on every line: the net can only be
        // wider there. Any other form is asked of the net as well.
        if (const auto plain = NoteChecklistItem::decodePlainList(row.bytes(1))) {
            open = hasOpenTask(*plain);
        } else if (const auto read = NoteChecklistItem::decodeList(row.bytes(1)); read && hasOpenTask(*read)) {
            bool inNet = false;
            netFailed = !m_db.query(net.constData(), {rowid}, [&](const SQLiteRow &) { inNet = true; });
            open = inNet;
        }
        if (open && skip > 0)
            --skip;
        else if (open)
            page += (picked++ == 0 ? QStringLiteral("[") : QStringLiteral(",")) + QString::number(rowid);
        return !netFailed && picked < count;
    });
    if (!walked || netFailed)
        return std::nullopt;
    return page.isEmpty() ? QStringLiteral("[]") : page + QLatin1Char(']');
}

QList<NoteItem> NotesDatabase::notes(
    const ListFilter &filter, std::optional<int> limit, int offset, const std::optional<PageCursor> &after)
{
    return onGate([&]() -> QList<NoteItem> {
        // The probes and the page read one snapshot under one read lock.
        const SQLiteConnection::Reading reading(m_db);
        const bool limited = limit && *limit >= 1;
        // The conditions; the page statement puts the rows they pick in the list order.
        QString sql = QStringLiteral("n.deleted_at IS NULL");
        QList<SQLiteBind> binds;
        // Every row the conditions can pick fits on the page.
        bool allOnThePage = false;
        QString cursorClause;
        QList<SQLiteBind> cursorBinds;
        if (after) {
            cursorClause = QStringLiteral(" AND (pinned, updated_at, id) < (?, ?, ?)");
            cursorBinds = {qint64(after->pinned ? 1 : 0), timestampText(after->updatedAt), after->id};
        }
        if (filter.folderID) {
            const QStringList folderIDs
                = filter.includeSubfolders ? descendantFolderIDs(*filter.folderID) : QStringList {*filter.folderID};
            if (folderIDs.size() == 1) {
                sql += QStringLiteral(" AND n.folder_id = ?");
                binds.append(folderIDs.first());
            } else if (!limited) {
                sql += QStringLiteral(" AND n.folder_id IN (") + placeholders(folderIDs, binds) + QLatin1Char(')');
            } else {
                // The page of each folder, read in order from its own index, then merged: the
                // cost is a page per folder however the notes spread over the subtree.
                QStringList arms;
                const qint64 rows = *limit + (after ? 0 : std::max(0, offset));
                for (const QString &folderID : folderIDs) {
                    arms.append(QStringLiteral("SELECT rowid FROM (SELECT rowid FROM notes WHERE folder_id = ? AND "
                                               "deleted_at IS NULL")
                        + cursorClause + QStringLiteral(" ORDER BY pinned DESC, updated_at DESC, id DESC LIMIT ?)"));
                    binds.append(folderID);
                    binds += cursorBinds;
                    binds.append(rows);
                }
                sql += QStringLiteral(" AND n.rowid IN (") + arms.join(QStringLiteral(" UNION ALL "))
                    + QLatin1Char(')');
            }
        }
        if (filter.tagID) {
            // A common tag is checked note by note along the list order; a rare one gives its few
            // notes, which are then sorted.
            if (tagIsCommon(*filter.tagID)) {
                sql += QStringLiteral(
                    " AND EXISTS (SELECT 1 FROM note_tag_links l WHERE l.note_id = n.id AND l.tag_id = ?)");
            } else {
                sql += QStringLiteral(" AND n.rowid IN (SELECT t.rowid FROM note_tag_links l JOIN notes t ON t.id = "
                                      "l.note_id WHERE l.tag_id = ?)");
            }
            binds.append(*filter.tagID);
        }
        if (filter.anyTagIDs) {
            if (filter.anyTagIDs->isEmpty())
                return {};
            sql += QStringLiteral(
                       " AND EXISTS (SELECT 1 FROM note_tag_links l WHERE l.note_id = n.id AND l.tag_id IN (")
                + placeholders(*filter.anyTagIDs, binds) + QStringLiteral("))");
        }
        if (filter.ids) {
            if (filter.ids->isEmpty())
                return {};
            // One bind whatever the number of ids.
            sql += QStringLiteral(" AND n.id IN (SELECT value FROM json_each(?))");
            binds.append(QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(*filter.ids)).toJson(QJsonDocument::Compact)));
        }
        if (filter.search && !filter.search->isEmpty()) {
            if (isFullTextReady()) {
                const QString match = ftsPrefixQuery(*filter.search);
                if (match.isEmpty())
                    return {};
                const SearchChoice choice
                    = chooseSearchPlan(*filter.search, match, limited ? *limit + (after ? 0 : std::max(0, offset)) : 0);
                switch (choice.plan) {
                case SearchPlan::none:
                    return {};
                case SearchPlan::listed:
                    allOnThePage = choice.count <= *limit + (after ? 0 : std::max(0, offset));
                    sql += QStringLiteral(" AND n.rowid IN (SELECT value FROM json_each(?))");
                    binds.append(choice.matches);
                    break;
                case SearchPlan::walk:
                    // The unary plus keeps the planner on the list order's index, the set read once.
                    sql += QStringLiteral(" AND +n.rowid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?)");
                    binds.append(match);
                    break;
                case SearchPlan::probe:
                    sql += QStringLiteral(
                        " AND EXISTS (SELECT 1 FROM notes_fts f WHERE notes_fts MATCH ? AND f.rowid = n.rowid)");
                    binds.append(match);
                    break;
                case SearchPlan::sorted:
                    sql += QStringLiteral(" AND n.rowid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?)");
                    binds.append(match);
                    break;
                }
            } else {
                sql += QStringLiteral(" AND (n.title LIKE ? ESCAPE '\\' OR n.body LIKE ? ESCAPE '\\')");
                binds.append(likePattern(*filter.search));
                binds.append(likePattern(*filter.search));
            }
        }
        if (filter.collection == NotesSmartCollection::pinned) {
            sql += QStringLiteral(" AND n.pinned <> 0");
        } else if (filter.collection == NotesSmartCollection::openTasks) {
            // The notes with a checklist, on their own index; which of them have an open line is
            // left to `kOpenTaskNet` and the rule (a page walks them and applies both itself).
            sql += QStringLiteral(" AND n.checklist_json <> '[]'");
        } else if (filter.collection == NotesSmartCollection::voiceToday) {
            // A day either side: stored times may carry an offset; the reader keeps today's.
            const QDateTime start = QDate::currentDate().startOfDay();
            sql += QStringLiteral(" AND n.created_at >= ? AND n.created_at < ?");
            binds.append(timestampText(start.addDays(-1)));
            binds.append(timestampText(start.addDays(2)));
        }
        if (filter.updatedWithin) {
            sql += QStringLiteral(" AND n.updated_at >= ? AND n.updated_at < ?");
            binds.append(timestampText(filter.updatedWithin->first));
            binds.append(timestampText(filter.updatedWithin->second));
        }
        if (after) {
            sql += QStringLiteral(" AND (n.pinned, n.updated_at, n.id) < (?, ?, ?)");
            binds += cursorBinds;
        }
        const bool openTasks = filter.collection == NotesSmartCollection::openTasks;
        const QString order = QStringLiteral(" ORDER BY n.pinned DESC, n.updated_at DESC, n.id DESC");
        if (openTasks && limited && !allOnThePage) {
            // The page's notes picked along the list order by the rule itself, from their
            // checklists' bytes: SQL's JSON functions parse each checklist several times over.
            const std::optional<QString> page
                = openTaskPage(sql + order, binds, after ? 0 : std::max(0, offset), *limit);
            if (!page || *page == QLatin1String("[]"))
                return {};
            return notePageRows(NotesDatabaseQueries::selectPageTagPerRow(
                                    QStringLiteral("SELECT value AS page_rowid FROM json_each(?)"), filter.readBlocks),
                {*page}, *limit, filter.readBlocks);
        }
        if (openTasks)
            sql += QLatin1String(kOpenTaskNet);
        if (allOnThePage) {
            // Each row is read once, in any order, and put in the list order here: no sorting of
            // the keys first and of the whole rows after.
            return noteRowsInListOrder(
                NotesDatabaseQueries::selectNotesTagPerRow(filter.readBlocks) + QStringLiteral("\nWHERE ") + sql, binds,
                after ? 0 : std::max(0, offset), *limit, filter.readBlocks);
        }
        QString page;
        if (limited) {
            page = QStringLiteral(" LIMIT ?");
            binds.append(qint64(*limit));
            if (!after && offset >= 1) {
                page += QStringLiteral(" OFFSET ?");
                binds.append(qint64(offset));
            }
        }
        if (!limited)
            return noteRows(
                NotesDatabaseQueries::selectNotes(filter.readBlocks) + QStringLiteral("\nWHERE ") + sql + order, binds,
                0, filter.readBlocks);
        // The page's rowids are picked by their keys alone (sorted when they come out of order);
        // only the page's own rows are then read whole, each with its tags.
        return notePageRows(NotesDatabaseQueries::selectPageTagPerRow(
                                QStringLiteral("SELECT n.rowid AS page_rowid FROM notes n WHERE ") + sql + order + page,
                                filter.readBlocks),
            binds, *limit, filter.readBlocks);
    });
}

NotesDatabase::NotesListFetchResult NotesDatabase::fetchOnGate(const NotesListQuery &query)
{
    return onGate([&] {
        NotesListFetchResult result;
        const QString trimmed = NotesEmptyGuard::trimmed(query.searchText);
        const bool serverMode = trimmed.size() >= 2 && query.serverSearchIDs.has_value();
        const std::optional<QString> search
            = serverMode || trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        if (query.smartCollection == NotesSmartCollection::recentlyDeleted) {
            result.notes = recentlyDeletedNotes();
            if (serverMode)
                result.notes.removeIf([&](const NoteItem &note) { return !query.serverSearchIDs->contains(note.id); });
        } else {
            ListFilter filter;
            if (query.tagSmartFolderSlug)
                filter.anyTagIDs = tagIDsForSlug(*query.tagSmartFolderSlug);
            else if (query.tagID)
                filter.tagID = query.tagID;
            else if (!query.smartCollection)
                filter.folderID = query.folderID;
            filter.search = search;
            filter.collection = query.smartCollection;
            filter.updatedWithin = query.updatedWithin;
            // The list shows no blocks; the editor and every save read the note by its id.
            filter.readBlocks = false;
            // The server's hits are matched in the query, so every one of them pages in, not only
            // those among the newest notes.
            if (serverMode) {
                QStringList ids = query.serverSearchIDs->values();
                ids.sort();
                filter.ids = ids;
            }
            const int pageSize = std::max(1, query.pageSize);
            result.notes = notes(filter, pageSize, 0, query.after);
            result.hasMore = result.notes.size() >= pageSize;
            if (query.smartCollection == NotesSmartCollection::openTasks)
                result.notes.removeIf([](const NoteItem &note) { return !hasOpenTask(note.checklist); });
            if (query.smartCollection == NotesSmartCollection::voiceToday)
                result.notes.removeIf([today = createdToday()](const NoteItem &note) { return !today(note); });
        }
        return result;
    });
}

NotesDatabase::NotesListFetchResult NotesDatabase::fetchNotesListSync(const NotesListQuery &query)
{
    return fetchOnGate(query);
}

} // namespace murmela
