#pragma once

#include <latch>
#include <memory>
#include <thread>

#include <sqlite3.h>

#include <QDateTime>
#include <QTest>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardTimes.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TempHome.h"

namespace murmela::test {

// A second, bare connection to the store's file, for setting up rows and reading what the store
// wrote behind its back.
class RawClipboardDb final
{
public:
    explicit RawClipboardDb(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~RawClipboardDb() { sqlite3_close(m_db); }

    bool exec(const QString &sql, const QVariantList &binds = {})
    {
        sqlite3_stmt *statement = prepare(sql, binds);
        if (!statement)
            return false;
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }
    // The first column of every row, as text.
    QStringList column(const QString &sql, const QVariantList &binds = {})
    {
        QStringList values;
        sqlite3_stmt *statement = prepare(sql, binds);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        return values;
    }
    QString value(const QString &sql, const QVariantList &binds = {})
    {
        const QStringList values = column(sql, binds);
        return values.isEmpty() ? QString() : values.first();
    }

private:
    sqlite3_stmt *prepare(const QString &sql, const QVariantList &binds)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return nullptr;
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &bind = binds[i];
            if (bind.isNull()) {
                sqlite3_bind_null(statement, i + 1);
            } else if (bind.typeId() == QMetaType::Int || bind.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(statement, i + 1, bind.toLongLong());
            } else {
                const QByteArray utf8 = bind.toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        return statement;
    }

    sqlite3 *m_db = nullptr;
};

// Holds the SQLite gate on a thread of its own from its making until release() or its end: what
// is queued for the gate's thread meanwhile waits, as behind a long step of an index build.
class HeldGate final
{
public:
    HeldGate()
        : m_holder([this] {
            MurmelaSQLiteGate::sync([this] {
                m_held.count_down();
                m_release.wait();
            });
        })
    {
        m_held.wait();
    }
    ~HeldGate() { release(); }
    HeldGate(const HeldGate &) = delete;
    HeldGate &operator=(const HeldGate &) = delete;

    void release()
    {
        if (!m_holder.joinable())
            return;
        m_release.count_down();
        m_holder.join();
    }

private:
    std::latch m_held {1};
    std::latch m_release {1};
    std::thread m_holder;
};

// Reloads `store` and serves the event loop until its rows are in, as a reload is read on the
// gate's thread; false when they did not come.
template <typename Store> bool reloadAndWait(Store &store)
{
    store.reload();
    return QTest::qWaitFor([&] { return store.pendingReloads() == 0; });
}

// The ids of `entries`, in their order.
inline QStringList idsOf(const QList<ClipboardEntry> &entries)
{
    QStringList list;
    for (const ClipboardEntry &entry : entries)
        list.append(entry.id);
    return list;
}

// A fresh home with a clipboard store in it and a bare connection beside.
struct ClipboardFixture
{
    TempHome home;
    std::unique_ptr<ClipboardDatabase> db
        = std::make_unique<ClipboardDatabase>(home.filePath(QStringLiteral(".murmela")));
    RawClipboardDb raw {db->databasePath()};

    std::optional<ClipboardEntry> capture(
        const QString &text, const std::optional<QString> &app = std::nullopt, bool sensitive = false)
    {
        return db->save(text, app ? std::optional<QString>(QStringLiteral("org.example.") + *app) : std::nullopt, app,
            sensitive, ClipboardDatabase::kDedupeWindowSeconds);
    }
    // Moves an entry's copy time `seconds` into the past.
    void age(const QString &id, qint64 seconds)
    {
        raw.exec(QStringLiteral("UPDATE clipboard_entries SET copied_at = ? WHERE id = ?"),
            {ClipboardTimes::write(QDateTime::currentDateTimeUtc().addSecs(-seconds)), id});
    }
    // The entry ids of the full-text index and of the entries, sorted, for comparing them.
    QStringList indexedIDs()
    {
        QStringList list = raw.column(QStringLiteral("SELECT f.entry_id FROM clipboard_fts f JOIN clipboard_entries e "
                                                     "ON e.rowid = f.rowid AND e.id = f.entry_id"));
        list.sort();
        const qsizetype all = raw.value(QStringLiteral("SELECT COUNT(*) FROM clipboard_fts")).toLongLong();
        if (all != list.size())
            list.append(QStringLiteral("<%1 stray index rows>").arg(all - list.size()));
        return list;
    }
    QStringList storedIDs()
    {
        QStringList list = raw.column(QStringLiteral("SELECT id FROM clipboard_entries"));
        list.sort();
        return list;
    }
};

} // namespace murmela::test
