#include "foundation/MurmelaSQLiteSalvage.h"

#include <algorithm>
#include <mutex>

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include "foundation/SQLitePageRecovery.h"

namespace murmela {

namespace {

// One table as `PRAGMA table_list` names it.
struct Table
{
    QString name;
    bool isVirtual = false;
    bool withoutRowid = false;
};

// A name from the files' own schema, quoted for SQL text; values are always bound.
QByteArray quoted(const QString &name)
{
    QByteArray text = name.toUtf8();
    text.replace('"', "\"\"");
    return '"' + text + '"';
}

class Connection
{
public:
    explicit Connection(sqlite3 *db)
        : m_db(db)
    {
    }
    ~Connection() { close(); }
    void close()
    {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *db() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    bool exec(const QByteArray &sql)
    {
        return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The texts of the first `columns` columns of every row; no value when the statement failed.
    std::optional<QList<QStringList>> rows(const QByteArray &sql, int columns, const QString &bound = {})
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return std::nullopt;
        }
        if (!bound.isNull()) {
            const QByteArray utf8 = bound.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        QList<QStringList> result;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < columns; ++i)
                row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
            result.append(row);
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return result;
    }

private:
    sqlite3 *m_db;
};

// The ordinary and virtual tables of `schema`; shadow tables follow their virtual table.
std::optional<QList<Table>> tablesOf(Connection &db, const char *schema)
{
    const auto rows = db.rows(QByteArray("PRAGMA ") + schema + ".table_list;", 6);
    if (!rows)
        return std::nullopt;
    QList<Table> tables;
    for (const QStringList &row : *rows) {
        const QString &name = row.at(1);
        const QString &type = row.at(2);
        if (name.startsWith(QLatin1String("sqlite_"))
            || (type != QLatin1String("table") && type != QLatin1String("virtual")))
            continue;
        tables.append({name, type == QLatin1String("virtual"), row.at(4) == QLatin1String("1")});
    }
    return tables;
}

QStringList columnsOf(Connection &db, const char *schema, const QString &table)
{
    QStringList columns;
    const auto rows = db.rows(QByteArray("PRAGMA ") + schema + ".table_info(" + quoted(table) + ");", 2);
    for (const QStringList &row : rows.value_or(QList<QStringList> {}))
        columns.append(row.at(1));
    return columns;
}

std::mutex g_fillsMutex;

QMap<QString, QByteArray> &indexFills()
{
    static QMap<QString, QByteArray> fills;
    return fills;
}

enum class Copied { whole, partly, none };

// Copies the rows of damaged.`table` that read into main.`table`. Whole: they replace the backup's
// rows. Else, `partly`, the rows that read before the damage replace the backup's rows of the same
// key (a virtual table's index keeps the backup's rows).
Copied copyRows(Connection &db, const Table &table, const QStringList &columns, bool partly, int *rows = nullptr)
{
    QByteArray list;
    for (const QString &column : columns)
        list += (list.isEmpty() ? "" : ", ") + quoted(column);
    QByteArray marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks += i == 0 ? "?" : ", ?";
    if (!table.withoutRowid) {
        // The full-text indexes refer to their rows by rowid.
        list = "rowid, " + list;
        marks = "?, " + marks;
    }
    const QByteArray name = quoted(table.name);
    // The table itself, not an index of it that may be what is damaged.
    const QByteArray select = "SELECT " + list + " FROM damaged." + name
        + (table.isVirtual ? QByteArray() : QByteArray(" NOT INDEXED")) + ';';

    const auto copy = [&](const char *verb) -> std::pair<int, bool> {
        sqlite3_stmt *read = nullptr;
        sqlite3_stmt *write = nullptr;
        const QByteArray insert = QByteArray(verb) + " INTO main." + name + " (" + list + ") VALUES (" + marks + ");";
        int copied = 0;
        bool whole = false;
        if (sqlite3_prepare_v2(db.db(), select.constData(), -1, &read, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db.db(), insert.constData(), -1, &write, nullptr) == SQLITE_OK) {
            const int count = int(columns.size()) + (table.withoutRowid ? 0 : 1);
            int rc;
            while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
                for (int i = 0; i < count; ++i)
                    sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
                const int written = sqlite3_step(write);
                sqlite3_reset(write);
                if (written != SQLITE_DONE)
                    break;
                ++copied;
            }
            whole = rc == SQLITE_DONE;
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        return {copied, whole};
    };

    // Each pass is a transaction of its own: meeting a damaged page may end the transaction.
    const auto pass = [&](const char *verb, bool replaceAll) -> std::pair<int, bool> {
        // SQLite checks a page when it first loads it, not when a later read finds it in the
        // cache: each pass reads the damaged file afresh, or a page that failed its check in an
        // earlier pass would be read as sound.
        sqlite3_db_release_memory(db.db());
        if (!db.exec("BEGIN;"))
            return {0, false};
        if (replaceAll && !db.exec("DELETE FROM main." + name + ';')) {
            db.exec("ROLLBACK;");
            return {0, false};
        }
        const auto [copied, whole] = copy(verb);
        const bool open = sqlite3_get_autocommit(db.db()) == 0;
        if (open && (whole || !replaceAll) && db.exec("COMMIT;"))
            return {copied, whole};
        if (sqlite3_get_autocommit(db.db()) == 0)
            db.exec("ROLLBACK;");
        return {0, false};
    };
    if (!partly)
        return pass("INSERT", true).second ? Copied::whole : Copied::none;
    if (table.isVirtual)
        return Copied::none;
    const int copied = pass("INSERT OR REPLACE", false).first;
    if (rows)
        *rows = copied;
    return copied > 0 ? Copied::partly : Copied::none;
}

// The column that is the table's rowid (an INTEGER PRIMARY KEY), -1 when none is.
int rowidColumn(Connection &db, const char *schema, const QString &table)
{
    const auto rows = db.rows(QByteArray("PRAGMA ") + schema + ".table_info(" + quoted(table) + ");", 6);
    int alias = -1;
    int keys = 0;
    for (const QStringList &row : rows.value_or(QList<QStringList> {})) {
        if (row.at(5).toInt() > 0) {
            ++keys;
            if (row.at(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                alias = row.at(0).toInt();
        }
    }
    return keys == 1 ? alias : -1;
}

void bindValue(sqlite3_stmt *statement, int index, const SQLitePageRecovery::Value &value)
{
    using Type = SQLitePageRecovery::Value::Type;
    switch (value.type) {
    case Type::null:
        sqlite3_bind_null(statement, index);
        break;
    case Type::integer:
        sqlite3_bind_int64(statement, index, value.integer);
        break;
    case Type::real:
        sqlite3_bind_double(statement, index, value.real);
        break;
    case Type::text:
        sqlite3_bind_text(statement, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    case Type::blob:
        sqlite3_bind_blob(statement, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
}

QByteArray textOf(const SQLitePageRecovery::Row &row, int column)
{
    return column >= 0 && column < row.values.size() ? row.values.at(column).bytes : QByteArray();
}

// Writes the rows read from the damaged pages of `table` over the backup's, one for each rowid:
// where both carry an update time, the later one stays. Answers how many were written; those
// that could not be are added to `failed`.
int writeRecovered(Connection &db, const Table &table, const QStringList &damagedColumns, const QStringList &inBackup,
    const QList<SQLitePageRecovery::Row> &rows, int &failed)
{
    const int alias = rowidColumn(db, "damaged", table.name);
    const qsizetype dated
        = inBackup.contains(QLatin1String("updated_at")) ? damagedColumns.indexOf(QLatin1String("updated_at")) : -1;
    // A row a page holds twice (a page split the damage cut short) counts once, the later.
    QHash<qint64, SQLitePageRecovery::Row> byRowid;
    for (const SQLitePageRecovery::Row &row : rows) {
        const auto it = byRowid.constFind(row.rowid);
        if (it == byRowid.constEnd() || textOf(row, int(dated)) >= textOf(*it, int(dated)))
            byRowid.insert(row.rowid, row);
    }
    QByteArray list = alias < 0 ? QByteArray("rowid") : QByteArray();
    QByteArray marks = alias < 0 ? QByteArray("?") : QByteArray();
    QList<int> positions;
    for (qsizetype i = 0; i < damagedColumns.size(); ++i) {
        if (!inBackup.contains(damagedColumns.at(i)))
            continue;
        positions.append(int(i));
        list += (list.isEmpty() ? "" : ", ") + quoted(damagedColumns.at(i));
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    const QByteArray name = quoted(table.name);
    const QByteArray insert = "INSERT OR REPLACE INTO main." + name + " (" + list + ") VALUES (" + marks + ");";
    const QByteArray later
        = "SELECT 1 FROM main." + name + " WHERE rowid = ? AND " + quoted(QStringLiteral("updated_at")) + " > ?;";
    sqlite3_stmt *write = nullptr;
    sqlite3_stmt *newer = nullptr;
    int written = 0;
    if (!db.exec("BEGIN;"))
        return 0;
    if (sqlite3_prepare_v2(db.db(), insert.constData(), -1, &write, nullptr) == SQLITE_OK
        && (dated < 0 || sqlite3_prepare_v2(db.db(), later.constData(), -1, &newer, nullptr) == SQLITE_OK)) {
        for (const SQLitePageRecovery::Row &row : std::as_const(byRowid)) {
            if (newer) {
                sqlite3_bind_int64(newer, 1, row.rowid);
                const QByteArray time = textOf(row, int(dated));
                sqlite3_bind_text(newer, 2, time.constData(), int(time.size()), SQLITE_TRANSIENT);
                const bool backupIsLater = sqlite3_step(newer) == SQLITE_ROW;
                sqlite3_reset(newer);
                if (backupIsLater)
                    continue;
            }
            int index = 1;
            if (alias < 0)
                sqlite3_bind_int64(write, index++, row.rowid);
            for (const int position : std::as_const(positions)) {
                if (position == alias)
                    sqlite3_bind_int64(write, index++, row.rowid);
                else if (position < row.values.size())
                    bindValue(write, index++, row.values.at(position));
                else
                    sqlite3_bind_null(write, index++);
            }
            if (sqlite3_step(write) == SQLITE_DONE)
                ++written;
            else
                ++failed;
            sqlite3_reset(write);
            sqlite3_clear_bindings(write);
        }
    }
    sqlite3_finalize(write);
    sqlite3_finalize(newer);
    if (sqlite3_get_autocommit(db.db()) == 0 && !db.exec("COMMIT;")) {
        db.exec("ROLLBACK;");
        return 0;
    }
    return written;
}

// The damaged file as one file to read page by page: where a write-ahead log lies beside it, a
// private copy of both with the log checkpointed into it, kept in `folder`.
QString pagesToRead(const QString &damaged, const QTemporaryDir &folder)
{
    const QFileInfo log(damaged + QStringLiteral("-wal"));
    if (!log.exists() || log.size() == 0 || !folder.isValid())
        return damaged;
    const QString copy = folder.filePath(QStringLiteral("pages.sqlite"));
    if (!QFile::copy(damaged, copy) || !QFile::copy(log.filePath(), copy + QStringLiteral("-wal")))
        return damaged;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return copy;
}

int rowCount(Connection &db, const QString &table)
{
    const auto rows = db.rows("SELECT count(*) FROM main." + quoted(table) + ';', 1);
    return rows && !rows->isEmpty() ? rows->front().front().toInt() : 0;
}

// The row ids of `schema`.`table`, read through `index` where one is named (an index holds the
// id of every row, and reads where the table's own pages do not). `whole`: every one of them read.
QSet<qint64> rowidsOf(
    Connection &db, const char *schema, const QString &table, const QString &index = {}, bool *whole = nullptr)
{
    QSet<qint64> ids;
    const QByteArray select = QByteArray("SELECT rowid FROM ") + schema + '.' + quoted(table)
        + (index.isEmpty() ? QByteArray() : " INDEXED BY " + quoted(index)) + ';';
    // Each index is read afresh from the file, as each pass of a copy is.
    sqlite3_db_release_memory(db.db());
    sqlite3_stmt *read = nullptr;
    int rc = sqlite3_prepare_v2(db.db(), select.constData(), -1, &read, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(read)) == SQLITE_ROW)
            ids.insert(sqlite3_column_int64(read, 0));
    }
    sqlite3_finalize(read);
    if (whole)
        *whole = rc == SQLITE_DONE;
    return ids;
}

// How many rows of damaged.`table`, as its indexes list them, the rebuilt main.`table` does not
// hold (`listedMissing`); no value where no index of it read whole. A partial index lists only
// some rows, and is not read: a scan of the whole table cannot go through it.
std::optional<int> rowsMissing(Connection &db, const QString &table, int *listedMissing)
{
    const auto indexes
        = db.rows("SELECT name FROM damaged.sqlite_master WHERE type = 'index' AND tbl_name = ?;", 1, table);
    QSet<qint64> listed;
    bool counted = false;
    for (const QStringList &index : indexes.value_or(QList<QStringList> {})) {
        bool whole = false;
        listed.unite(rowidsOf(db, "damaged", table, index.at(0), &whole));
        counted = counted || whole;
    }
    const QSet<qint64> rebuilt = rowidsOf(db, "main", table);
    int missing = 0;
    for (const qint64 id : std::as_const(listed))
        missing += rebuilt.contains(id) ? 0 : 1;
    *listedMissing = missing;
    return counted ? std::optional(missing) : std::nullopt;
}

// The tables that did not read whole take what their pages still hold; a table whose pages give
// nothing takes the rows that read before the damage, as SQLite reads them.
void recoverBroken(Connection &db, const QString &damaged, const QList<std::pair<Table, QStringList>> &broken,
    MurmelaSQLiteSalvage::Report &report)
{
    if (broken.isEmpty())
        return;
    QList<SQLitePageRecovery::Table> wanted;
    QList<qint64> others {1};
    QHash<QString, QStringList> damagedColumns;
    const auto roots = db.rows("SELECT name, rootpage FROM damaged.sqlite_master WHERE rootpage > 0;", 2);
    for (const QStringList &root : roots.value_or(QList<QStringList> {})) {
        const auto it = std::find_if(broken.cbegin(), broken.cend(),
            [&root](const std::pair<Table, QStringList> &each) { return each.first.name == root.at(0); });
        if (it == broken.cend() || it->first.withoutRowid) {
            others.append(root.at(1).toLongLong());
            continue;
        }
        const QStringList columns = columnsOf(db, "damaged", it->first.name);
        damagedColumns.insert(it->first.name, columns);
        wanted.append({it->first.name, root.at(1).toLongLong(), int(columns.size())});
    }
    const QTemporaryDir folder;
    const SQLitePageRecovery::Result read = SQLitePageRecovery::read(pagesToRead(damaged, folder), wanted, others);
    int failed = 0;
    int unowned = read.unreadable;
    for (const auto &[table, columns] : broken) {
        const QList<SQLitePageRecovery::Row> rows = read.rows.value(table.name);
        const SQLitePageRecovery::Damage damage = read.damage.value(table.name);
        unowned -= damage.unreadableRows + damage.unreadablePages;
        int written = 0;
        if (!rows.isEmpty()) {
            written = writeRecovered(
                db, table, damagedColumns.value(table.name), columnsOf(db, "main", table.name), rows, failed);
        }
        int copied = 0;
        if (written > 0) {
            // Rows of sound pages are written too: only those of the damaged ones count here.
            report.recoveredRows += std::min(written, damage.rowsReadBack);
            report.partly.append(table.name);
        } else if (copyRows(db, table, columns, true, &copied) == Copied::partly) {
            report.partly.append(table.name);
        } else {
            report.fromBackup.append(table.name);
        }
        report.backupRows += std::max(0, rowCount(db, table.name) - written - copied);
        report.unreadableRows += damage.unreadableRows;
        report.unreadablePages += damage.unreadablePages;
        // What SQLite read before the damage says nothing of what lay past it.
        const bool partlyRead = written == 0 || damage.unreadableRows > 0 || damage.unreadablePages > 0;
        if (partlyRead)
            report.lost.append(table.name);
        if (table.withoutRowid)
            continue;
        // Rows neither file gives back are counted by the ids the damaged file's indexes list.
        int missing = 0;
        const std::optional<int> counted = rowsMissing(db, table.name, &missing);
        if (missing > 0)
            report.lostRows.insert(table.name, missing);
        if (!counted && partlyRead && !report.fromBackup.contains(table.name))
            report.uncounted.append(table.name);
    }
    // Cells of pages that belong to no table of these, or to several.
    report.unreadableRows += std::max(0, unowned) + failed;
}

// Every full-text index with a fill is made again from its table.
void refillIndexes(Connection &db, const QStringList &tables)
{
    QMap<QString, QByteArray> fills;
    {
        std::lock_guard lock(g_fillsMutex);
        fills = indexFills();
    }
    for (auto it = fills.cbegin(); it != fills.cend(); ++it) {
        if (!tables.contains(it.key()) || !db.exec("BEGIN;"))
            continue;
        if (db.exec("DELETE FROM main." + quoted(it.key()) + ';') && db.exec(it.value()) && db.exec("COMMIT;"))
            continue;
        if (sqlite3_get_autocommit(db.db()) == 0)
            db.exec("ROLLBACK;");
    }
}

// Every table as the backup has it: whatever changed since is lost, but in an index made again
// from its table.
void takeAllFromBackup(Connection &db, const QList<Table> &tables, MurmelaSQLiteSalvage::Report &report)
{
    QMap<QString, QByteArray> fills;
    {
        std::lock_guard lock(g_fillsMutex);
        fills = indexFills();
    }
    for (const Table &table : tables) {
        report.fromBackup.append(table.name);
        if (table.isVirtual && fills.contains(table.name))
            continue;
        report.lost.append(table.name);
        if (!table.isVirtual)
            report.backupRows += rowCount(db, table.name);
    }
}

bool isSound(Connection &db)
{
    const auto check = db.rows("PRAGMA main.quick_check(1);", 1);
    return check && !check->isEmpty() && check->front().front() == QLatin1String("ok");
}

QString snapshotError(const QString &what, Connection &db)
{
    return what + QStringLiteral(": ") + db.error();
}

} // namespace

void MurmelaSQLiteSalvage::setIndexFill(const QString &index, const QByteArray &fill)
{
    std::lock_guard lock(g_fillsMutex);
    if (fill.isEmpty())
        indexFills().remove(index);
    else
        indexFills().insert(index, fill);
}

std::optional<MurmelaSQLiteSalvage::Report> MurmelaSQLiteSalvage::rebuild(
    const QString &damaged, const QString &backup, const QString &target, QString *error)
{
    QString unused;
    QString &why = error ? *error : unused;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    if (!QFile::copy(backup, target)) {
        why = QStringLiteral("the backup could not be copied");
        return std::nullopt;
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(
        QFile::encodeName(target).constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    Connection db(handle);
    if (rc != SQLITE_OK) {
        why = snapshotError(QStringLiteral("the copy did not open"), db);
        return std::nullopt;
    }
    // The copy stays one file; the stores switch it to their journal when they open it.
    db.exec("PRAGMA journal_mode=DELETE;");
    // Each page is checked whole as it is loaded: without it SQLite may take a damaged page's
    // cells from past the page's end, and a row that is not in the file, or another from run to
    // run, is copied as read.
    db.exec("PRAGMA cell_size_check=ON;");
    Report report;
    report.backupTime = QFileInfo(backup).lastModified().toUTC();
    const std::optional<QList<Table>> backedUp = tablesOf(db, "main");
    if (!backedUp) {
        why = snapshotError(QStringLiteral("the backup's tables did not read"), db);
        return std::nullopt;
    }

    // Read-only: nothing of the damaged file is changed by reading what is left of it.
    sqlite3_stmt *attach = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(damaged).toEncoded() + "?mode=ro";
    bool attached = sqlite3_prepare_v2(db.db(), "ATTACH DATABASE ? AS damaged;", -1, &attach, nullptr) == SQLITE_OK;
    if (attached) {
        sqlite3_bind_text(attach, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        attached = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    const std::optional<QList<Table>> found = attached ? tablesOf(db, "damaged") : std::nullopt;

    QStringList names;
    for (const Table &table : *backedUp)
        names.append(table.name);
    if (found) {
        bool indexStale = false;
        // The tables that did not read whole, with the columns read of them.
        QList<std::pair<Table, QStringList>> broken;
        for (const Table &table : *found) {
            if (!names.contains(table.name)) {
                // Made since the backup: created as the damaged file has it.
                const auto sql = db.rows(
                    "SELECT sql FROM damaged.sqlite_master WHERE type = 'table' AND name = ?;", 1, table.name);
                if (!sql || sql->isEmpty() || !db.exec(sql->front().front().toUtf8()))
                    continue;
                names.append(table.name);
            }
            // The columns both layouts have; a column added since the backup is created by the
            // store's migration, as it was the first time.
            const QStringList inBackup = columnsOf(db, "main", table.name);
            QStringList columns;
            for (const QString &column : columnsOf(db, "damaged", table.name)) {
                if (inBackup.contains(column))
                    columns.append(column);
            }
            if (columns.isEmpty())
                continue;
            if (copyRows(db, table, columns, false) == Copied::whole) {
                report.kept.append(table.name);
            } else if (table.isVirtual) {
                report.fromBackup.append(table.name);
                indexStale = true;
            } else {
                broken.append({table, columns});
            }
        }
        recoverBroken(db, damaged, broken, report);
        // A full-text index left as the backup has it no longer matches its notes: a stamp that
        // is not this version's makes the notes store rebuild its indexes when it opens.
        if (indexStale && names.contains(QLatin1String("notes_index_state")))
            db.exec("DELETE FROM main.notes_index_state;");
    }
    if (!found)
        takeAllFromBackup(db, *backedUp, report);
    db.exec("DETACH DATABASE damaged;");
    refillIndexes(db, names);
    if (isSound(db))
        return report;
    // What was copied in made it worse: the backup as it is.
    db.close();
    if (!QFile::remove(target) || !QFile::copy(backup, target)) {
        why = QStringLiteral("the backup could not be copied");
        return std::nullopt;
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3 *again = nullptr;
    sqlite3_open_v2(QFile::encodeName(target).constData(), &again, SQLITE_OPEN_READWRITE, nullptr);
    Connection copy(again);
    copy.exec("PRAGMA journal_mode=DELETE;");
    if (!isSound(copy)) {
        why = QStringLiteral("the backup failed its quick check");
        return std::nullopt;
    }
    const QDateTime backupTime = report.backupTime;
    report = {};
    report.backupTime = backupTime;
    takeAllFromBackup(copy, *backedUp, report);
    return report;
}

} // namespace murmela
