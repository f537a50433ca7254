#pragma once

// A sound database image for the fuzzers of the repair, the input's patches written over it, and
// what SQLite itself reads of an image.
#include <cstdint>
#include <optional>

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "foundation/SQLitePageRecovery.h"

namespace murmela::fuzz {

struct TableRoot
{
    QString name;
    qint64 page = 0;
    int columns = 0; // 0: an index
    QString sql;
};

// Untyped columns and no rowid alias: SQLite answers every value as the record stores it.
inline const QByteArray &soundImage()
{
    static const QByteArray image = [] {
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
            "PRAGMA page_size=512;"
            "CREATE TABLE t_small (a, b);"
            "INSERT INTO t_small VALUES (1, 'one'), (2.5, x'00ff'), (NULL, 'three'), (-7, ''), (4, 'four');"
            "CREATE TABLE t_spill (a, b);"
            "INSERT INTO t_spill VALUES (1, randomblob(1500)), (2, printf('%.2000c', 'y')), (3, 'short');"
            "CREATE TABLE t_many (a, b, c);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 150) "
            "INSERT INTO t_many SELECT i, 'row ' || i, i * 1000003 FROM n;"
            "CREATE INDEX t_many_a ON t_many (a);"
            "DELETE FROM t_many WHERE a % 17 = 0;",
            nullptr, nullptr, nullptr);
        sqlite3_int64 size = 0;
        unsigned char *bytes = sqlite3_serialize(db, "main", &size, 0);
        QByteArray copy(reinterpret_cast<const char *>(bytes), qsizetype(size));
        sqlite3_free(bytes);
        sqlite3_close(db);
        return copy;
    }();
    return image;
}

// The sound image with the input's patches over it: each is two bytes of offset, one of length
// and that many bytes.
inline QByteArray patched(const uint8_t *data, size_t size)
{
    QByteArray image = soundImage();
    size_t at = 0;
    while (at + 3 <= size) {
        const qsizetype offset = qsizetype((data[at] << 8) | data[at + 1]) % image.size();
        const size_t length = data[at + 2];
        at += 3;
        for (size_t i = 0; i < length && at < size; ++i, ++at)
            image[(offset + qsizetype(i)) % image.size()] = char(data[at]);
    }
    return image;
}

// A private read-only connection over a copy of `image`; null when it does not open.
inline sqlite3 *openImage(const QByteArray &image)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    auto *bytes = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(image.size())));
    memcpy(bytes, image.constData(), size_t(image.size()));
    if (sqlite3_deserialize(
            db, "main", bytes, image.size(), image.size(), SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // As the rebuild reads a damaged file: each page checked whole, so that a read is the same each time.
    sqlite3_exec(db, "PRAGMA cell_size_check=ON;", nullptr, nullptr, nullptr);
    return db;
}

inline QList<QList<QByteArray>> query(sqlite3 *db, const QByteArray &sql, int columns, bool *whole = nullptr)
{
    QList<QList<QByteArray>> rows;
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QList<QByteArray> row;
            for (int i = 0; i < columns; ++i)
                row.append(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
            rows.append(row);
        }
    }
    sqlite3_finalize(statement);
    if (whole)
        *whole = rc == SQLITE_DONE;
    return rows;
}

// The b-trees the schema of `image` names; the sound image's where its schema does not read.
inline QList<TableRoot> roots(const QByteArray &image)
{
    QList<TableRoot> found;
    if (sqlite3 *db = openImage(image)) {
        bool whole = false;
        for (const QList<QByteArray> &row :
            query(db, "SELECT name, rootpage, type, sql FROM sqlite_master WHERE rootpage > 0;", 4, &whole)) {
            TableRoot root {QString::fromUtf8(row.at(0)), row.at(1).toLongLong(), 0, QString::fromUtf8(row.at(3))};
            if (row.at(2) == "table") {
                QByteArray name = row.at(0);
                name.replace('"', "\"\"");
                root.columns = int(query(db, "PRAGMA table_info(\"" + name + "\");", 1).size());
            }
            found.append(root);
        }
        sqlite3_close(db);
        if (whole && !found.isEmpty())
            return found;
    }
    return image == soundImage() ? QList<TableRoot> {} : roots(soundImage());
}

// One row's values as one text: type and bytes of each, in order.
inline QByteArray textOf(const QList<SQLitePageRecovery::Value> &values)
{
    QByteArray text;
    for (const SQLitePageRecovery::Value &value : values) {
        switch (value.type) {
        case SQLitePageRecovery::Value::Type::null:
            text += "n;";
            break;
        case SQLitePageRecovery::Value::Type::integer:
            text += "i" + QByteArray::number(value.integer) + ';';
            break;
        case SQLitePageRecovery::Value::Type::real:
            text += "r" + QByteArray::number(value.real, 'g', 17) + ';';
            break;
        case SQLitePageRecovery::Value::Type::text:
        case SQLitePageRecovery::Value::Type::blob:
            text += (value.type == SQLitePageRecovery::Value::Type::text ? "t" : "b") + value.bytes.toHex() + ';';
            break;
        }
    }
    return text;
}

// Every row of each ordinary table of `db` by rowid, as textOf() gives it; as far as they read.
inline QHash<QString, QHash<qint64, QByteArray>> rowsOf(sqlite3 *db, bool *whole = nullptr)
{
    QHash<QString, QHash<qint64, QByteArray>> tables;
    if (whole)
        *whole = true;
    for (const QList<QByteArray> &table :
        query(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 't!_%' ESCAPE '!';", 1)) {
        QByteArray name = table.at(0);
        name.replace('"', "\"\"");
        // Each table read from a cold cache, as the rebuild reads it: a page is checked only when loaded.
        sqlite3_db_release_memory(db);
        sqlite3_stmt *statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT rowid, * FROM \"" + name + "\" NOT INDEXED;", -1, &statement, nullptr);
        QHash<qint64, QByteArray> &rows = tables[QString::fromUtf8(table.at(0))];
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(statement)) != SQLITE_ROW)
                break;
            QList<SQLitePageRecovery::Value> values;
            for (int i = 1; i < sqlite3_column_count(statement); ++i) {
                SQLitePageRecovery::Value value;
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    value.type = SQLitePageRecovery::Value::Type::integer;
                    value.integer = sqlite3_column_int64(statement, i);
                    break;
                case SQLITE_FLOAT:
                    value.type = SQLitePageRecovery::Value::Type::real;
                    value.real = sqlite3_column_double(statement, i);
                    break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const bool text = sqlite3_column_type(statement, i) == SQLITE_TEXT;
                    value.type = text ? SQLitePageRecovery::Value::Type::text : SQLitePageRecovery::Value::Type::blob;
                    const void *bytes = text ? static_cast<const void *>(sqlite3_column_text(statement, i))
                                             : sqlite3_column_blob(statement, i);
                    value.bytes = QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(statement, i));
                    break;
                }
                default:
                    break;
                }
                values.append(value);
            }
            rows.insert(sqlite3_column_int64(statement, 0), textOf(values));
        }
        if (rc != SQLITE_DONE && whole)
            *whole = false;
        sqlite3_finalize(statement);
    }
    return tables;
}

// The rows of `image` where SQLite finds it sound.
inline std::optional<QHash<QString, QHash<qint64, QByteArray>>> rowsIfSound(const QByteArray &image)
{
    sqlite3 *db = openImage(image);
    if (!db)
        return std::nullopt;
    std::optional<QHash<QString, QHash<qint64, QByteArray>>> rows;
    const QList<QList<QByteArray>> check = query(db, "PRAGMA quick_check;", 1);
    if (check.size() == 1 && check.front().front() == "ok") {
        bool whole = false;
        rows = rowsOf(db, &whole);
        if (!whole)
            rows.reset();
    }
    sqlite3_close(db);
    return rows;
}

} // namespace murmela::fuzz
