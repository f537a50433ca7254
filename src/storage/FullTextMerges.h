#pragma once

#include <QByteArray>

namespace murmela::fullTextMerges {

// FTS5's merge settings of a full-text table: its defaults, and the same held off while a long
// run of writes (a bulk build, a trim) merges once at its end or in steps of its own.
inline constexpr int kAutomerge = 4;
inline constexpr int kCrisismerge = 16;

inline QByteArray settings(const char *table, int automerge, int crisismerge)
{
    const QByteArray insert = QByteArray("INSERT INTO ") + table + '(' + table + ", rank) VALUES(";
    return insert + "'automerge', " + QByteArray::number(automerge) + ");" + insert + "'crisismerge', "
        + QByteArray::number(crisismerge) + ");";
}

inline QByteArray held(const char *table)
{
    return settings(table, 0, 1000);
}

inline QByteArray defaults(const char *table)
{
    return settings(table, kAutomerge, kCrisismerge);
}

} // namespace murmela::fullTextMerges
