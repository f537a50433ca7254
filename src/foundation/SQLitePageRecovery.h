#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace murmela {

// Reads the rows that a damaged SQLite file still holds in its pages, past what its b-trees still
// lead to: a table whose root page is gone keeps its leaf pages, and those pages are read as they
// are. The library this runs on has no recovery of its own (its page table is not built in), so
// the file format is read here.
class SQLitePageRecovery final
{
public:
    SQLitePageRecovery() = delete;

    // One value of a row, as the record stores it.
    struct Value
    {
        enum class Type { null, integer, real, text, blob };
        Type type = Type::null;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes; // text (UTF-8) or blob
    };

    struct Row
    {
        qint64 rowid = 0;
        QList<Value> values; // in the table's column order; fewer where columns were added later
    };

    struct Table
    {
        QString name;
        qint64 rootPage = 0;
        int columns = 0;
    };

    // What the damage cost one table.
    struct Damage
    {
        // Rows read from its damaged pages (a cell or the header did not read) and from its leaves
        // that no b-tree leads to any more, since a page above them was damaged.
        int rowsReadBack = 0;
        // Cells of its pages that did not read: each held a row.
        int unreadableRows = 0;
        // Its pages of which nothing read: how many rows they held is not known.
        int unreadablePages = 0;
    };

    struct Result
    {
        // By table name: the rows read from every leaf page that belongs to it.
        QHash<QString, QList<Row>> rows;
        // By table name, for the tables whose pages were damaged.
        QHash<QString, Damage> damage;
        // Cells on pages of those tables, or on pages no b-tree leads to, that could not be read
        // or told apart.
        int unreadable = 0;
    };

    // Reads the rows of `wanted` from the file at `path` (a single file: no write-ahead log
    // beside it). `others` are the roots of every other b-tree of the schema (tables and
    // indexes): their pages are not read as rows of `wanted`. A leaf page that no b-tree leads to
    // is given to the one table of `wanted` with as many columns as its rows have; where none or
    // several match, its cells count as unreadable.
    static Result read(const QString &path, const QList<Table> &wanted, const QList<qint64> &others);
    // The same over a file's bytes in memory.
    static Result read(QByteArrayView image, const QList<Table> &wanted, const QList<qint64> &others);
};

} // namespace murmela
