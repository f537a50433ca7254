#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// One-off statements on a database file of a test, each on a connection of its own.
namespace murmela::test::SQLiteFiles {

// Runs `sql` (one or several statements) on `path`; true when all of them ran.
inline bool exec(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const bool done = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The first column of the first row of `sql`, read only, as text; empty when there is none.
inline QString value(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    QString text;
    if (sqlite3_step(statement) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return text;
}

// Overwrites the root page of `table` in `path` (in rollback mode, so that the page is in the
// file itself), as damage by another program would; false when the table has no such page.
inline bool overwriteRootPage(const QString &path, const QString &table)
{
    if (!exec(path, "PRAGMA journal_mode=DELETE;"))
        return false;
    const qint64 page
        = value(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + table.toUtf8() + "'").toLongLong();
    const qint64 size = value(path, "PRAGMA page_size").toLongLong();
    QFile file(path);
    return page > 1 && size > 0 && file.open(QIODevice::ReadWrite) && file.seek((page - 1) * size)
        && file.write(QByteArray(size, '\x5a')) == size;
}

} // namespace murmela::test::SQLiteFiles
