// The rebuild of a damaged database file from its backup: the sound image is the backup, and the
// damaged file is that image with the input's patches over it. Nothing may crash; a rebuilt file
// passes its quick check; and where the damaged file's schema is the backup's, every row of the
// rebuilt file is the backup's, one SQLite still reads of the damaged file or one its pages hold.
#include <algorithm>
#include <cstdint>

#include <sqlite3.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "SQLiteFuzzImage.h"
#include "foundation/MurmelaSQLiteSalvage.h"

using namespace murmela;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString pathOf(const char *name)
{
    return folder().filePath(QLatin1String(name));
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QHash<QString, QHash<qint64, QByteArray>> rowsOfFile(const QString &path, bool *whole = nullptr)
{
    sqlite3 *db = nullptr;
    QHash<QString, QHash<qint64, QByteArray>> rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA cell_size_check=ON;", nullptr, nullptr, nullptr);
        rows = fuzz::rowsOf(db, whole);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    write(pathOf("backup.sqlite"), fuzz::soundImage());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray image = fuzz::patched(data, size);
    const QString damaged = pathOf("damaged.sqlite");
    const QString target = pathOf("rebuilt.sqlite");
    if (!write(damaged, image))
        return 0;
    const std::optional<MurmelaSQLiteSalvage::Report> report
        = MurmelaSQLiteSalvage::rebuild(damaged, pathOf("backup.sqlite"), target);
    QFile::remove(damaged + QStringLiteral("-journal"));
    if (!report)
        return 0;
    if (report->recoveredRows < 0 || report->unreadableRows < 0)
        __builtin_trap();
    bool whole = false;
    const auto rebuilt = rowsOfFile(target, &whole);
    // The rebuild answers only for a file that passed its quick check.
    if (!whole)
        __builtin_trap();
    // Where the damaged schema differs, its tables' columns do too: what a row should be is then
    // the store's migration's to say.
    const QList<fuzz::TableRoot> before = fuzz::roots(fuzz::soundImage());
    const QList<fuzz::TableRoot> after = fuzz::roots(image);
    const auto schemaOf = [](const QList<fuzz::TableRoot> &roots) {
        QStringList sql;
        for (const fuzz::TableRoot &root : roots)
            sql.append(root.name + QLatin1Char('|') + root.sql);
        return sql;
    };
    if (schemaOf(before) != schemaOf(after))
        return 0;
    const auto backup = rowsOfFile(pathOf("backup.sqlite"));
    const auto read = rowsOfFile(damaged);
    QList<SQLitePageRecovery::Table> wanted;
    QList<qint64> others;
    for (const fuzz::TableRoot &root : after) {
        if (root.columns > 0)
            wanted.append({root.name, root.page, root.columns});
        else
            others.append(root.page);
    }
    const SQLitePageRecovery::Result pages = SQLitePageRecovery::read(damaged, wanted, others);
    for (auto table = rebuilt.cbegin(); table != rebuilt.cend(); ++table) {
        const int columns = int(std::find_if(after.cbegin(), after.cend(), [&](const fuzz::TableRoot &root) {
            return root.name == table.key();
        })->columns);
        QSet<QByteArray> held;
        for (SQLitePageRecovery::Row row : pages.rows.value(table.key())) {
            row.values.resize(columns);
            held.insert(QByteArray::number(row.rowid) + ':' + fuzz::textOf(row.values));
        }
        for (auto row = table->cbegin(); row != table->cend(); ++row) {
            const bool known = backup.value(table.key()).value(row.key()) == row.value()
                || read.value(table.key()).value(row.key()) == row.value()
                || held.contains(QByteArray::number(row.key()) + ':' + row.value());
            if (!known)
                __builtin_trap();
        }
    }
    return 0;
}
