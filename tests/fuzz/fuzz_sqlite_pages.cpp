// A damaged database file as the repair reads it page by page: a sound file of three tables (one
// with rows spilling to overflow pages, one made of several leaves under an interior page) with
// the input's patches written over it. Nothing may crash or read past the file, and where SQLite
// still finds the patched file sound every row read back must be one SQLite reads too.
#include <algorithm>
#include <cstdint>

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QList>

#include "SQLiteFuzzImage.h"
#include "foundation/SQLitePageRecovery.h"

using murmela::SQLitePageRecovery;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    murmela::fuzz::soundImage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray image = murmela::fuzz::patched(data, size);
    QList<SQLitePageRecovery::Table> wanted;
    QList<qint64> others;
    for (const murmela::fuzz::TableRoot &root : murmela::fuzz::roots(image)) {
        if (root.columns > 0)
            wanted.append({root.name, root.page, root.columns});
        else
            others.append(root.page);
    }
    // The bytes alone, in a buffer of their exact length: a read past the file is caught.
    QByteArray exact(image.constData(), image.size());
    exact.squeeze();
    const SQLitePageRecovery::Result result = SQLitePageRecovery::read(QByteArrayView(exact), wanted, others);
    if (result.unreadable < 0)
        __builtin_trap();
    const std::optional<QHash<QString, QHash<qint64, QByteArray>>> sound = murmela::fuzz::rowsIfSound(image);
    if (!sound)
        return 0;
    for (auto it = result.rows.cbegin(); it != result.rows.cend(); ++it) {
        const QHash<qint64, QByteArray> real = sound->value(it.key());
        const auto table = std::find_if(wanted.cbegin(), wanted.cend(),
            [&it](const SQLitePageRecovery::Table &each) { return each.name == it.key(); });
        for (SQLitePageRecovery::Row row : it.value()) {
            // As SQLite reads a record: the table's columns, those it lacks as nulls.
            row.values.resize(table->columns);
            // A row no table holds was invented.
            if (!real.contains(row.rowid) || real.value(row.rowid) != murmela::fuzz::textOf(row.values))
                __builtin_trap();
        }
    }
    return 0;
}
