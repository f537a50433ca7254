#pragma once

#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <QtTest>

#include "base/MurmelaLog.h"

// Helpers of the storage tests: a plain SQLite connection outside the gate, and file reads.
namespace murmela::test {

// A connection of the test's own, outside the gate, for setting up and inspecting files.
struct RawDb
{
    explicit RawDb(const QString &path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
        sqlite3_busy_timeout(db, 5000);
    }
    ~RawDb() { sqlite3_close_v2(db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    bool exec(const QString &sql)
    {
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        qWarning("sqlite: %s (%d)", sqlite3_errmsg(db), sqlite3_extended_errcode(db));
        return false;
    }
    bool exec(const char *sql) { return exec(QString::fromUtf8(sql)); }
    // The first column of every row as text ("<null>" for NULL).
    QStringList column(const QString &sql) { return collect(sql, false); }
    // Every row as its columns' texts joined by "|".
    QStringList rows(const QString &sql) { return collect(sql, true); }
    // The first column of the first row; -1 when there is none.
    qint64 scalar(const QString &sql)
    {
        const QStringList values = column(sql);
        return values.isEmpty() ? -1 : values.front().toLongLong();
    }

    qint64 scalar(const char *sql) { return scalar(QString::fromUtf8(sql)); }

    sqlite3 *db = nullptr;

private:
    QStringList collect(const QString &sql, bool allColumns)
    {
        QStringList values;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            const int count = allColumns ? sqlite3_column_count(statement) : 1;
            for (int i = 0; i < count; ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                columns.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
            values.append(columns.join(QLatin1Char('|')));
        }
        sqlite3_finalize(statement);
        return values;
    }
};

inline QString readLog()
{
    MurmelaLog::flush();
    QFile file(MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace murmela::test
