#pragma once

#include <optional>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

namespace murmela {

// The rebuild of a damaged shared file from its backup and from what of it still reads: a damaged
// page costs the table it belongs to, not the notes and copies made since the backup.
class MurmelaSQLiteSalvage final
{
public:
    MurmelaSQLiteSalvage() = delete;

    struct Report
    {
        // Read whole from the damaged file: nothing of them was lost.
        QStringList kept;
        // Not whole: the backup's rows, with every row of the damaged file that still read in
        // place of the backup's one.
        QStringList partly;
        // Nothing of them read: as the backup has them.
        QStringList fromBackup;
        // When the backup was made.
        QDateTime backupTime;
        // Of the tables that did not read whole: rows read back from the damaged file's damaged
        // pages (or from leaves those pages led to), rows as the backup has them, and rows of
        // the damaged pages that could not be read (pages of which nothing read apart).
        int recoveredRows = 0;
        int backupRows = 0;
        int unreadableRows = 0;
        int unreadablePages = 0;
        // The tables of which something was lost: a row or a page that did not read, or a table
        // taken from the backup as it is. Indexes made again from their tables lose nothing.
        QStringList lost;
        // By table, of the tables that did not read whole: the rows whose ids the damaged file's
        // indexes still list that the rebuilt file holds from neither file.
        QMap<QString, int> lostRows;
        // The tables, of those partly read, whose losses no index could count: none of their
        // indexes read whole, and a row or a page of them did not read.
        QStringList uncounted;
    };

    // The statement that fills the full-text table `index` from the table it indexes (an INSERT
    // ... SELECT on the main schema). After a rebuild every such index is refilled from its table,
    // whatever of it read; an empty `fill` removes it.
    static void setIndexFill(const QString &index, const QByteArray &fill);

    // Writes to `target` (replaced) a copy of `backup` in which each table of `damaged` takes the
    // rows of `damaged` that still read: all of them where the whole table reads, else those its
    // pages still hold, each over the backup's row unless the backup's was updated later. Tables made
    // since the backup are created from the damaged file's schema. The damaged file is only read;
    // `target` is one file (no write-ahead log) that passed its quick check. No value, with
    // `error` set, when that could not be done.
    static std::optional<Report> rebuild(
        const QString &damaged, const QString &backup, const QString &target, QString *error = nullptr);
};

} // namespace murmela
