/*
 * Gives a voice test its stores, raw SQL access to the file beneath them, and a record of what was
 * posted. A test creates VoiceFixture before it touches a store, then PostedNotifications just
 * before the step whose notifications it counts.
 */
#pragma once

#include <memory>

#include <QFile>

#include "base/Dates.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "notes/database/NotesDatabase.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "support/SQLiteFiles.h"
#include "support/TempHome.h"
#include "voice/store/VoiceLibraryDatabase.h"

namespace murmela::test {

// A fresh home with the dictation, notes and voice stores of its shared file installed.
struct VoiceFixture
{
    VoiceFixture()
    {
        // `home` is a member, so it is ready before this body runs and dataDir() is asked for
        // after that.
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(Paths::dataDir()));
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        VoiceLibraryDatabase::replaceShared(std::make_unique<VoiceLibraryDatabase>());
    }
    ~VoiceFixture()
    {
        // Taken down in reverse order of installation, while `home` still exists, since members
        // are destroyed after this body.
        VoiceLibraryDatabase::replaceShared(nullptr);
        NotesDatabase::replaceShared(nullptr);
        LocalDatabase::replaceShared(nullptr);
    }
    VoiceFixture(const VoiceFixture &) = delete;
    VoiceFixture &operator=(const VoiceFixture &) = delete;

    static QString file() { return MurmelaSQLiteBackup::databasePath(); }
    static bool exec(const QString &sql) { return SQLiteFiles::exec(file(), sql.toUtf8()); }
    static QString value(const QString &sql) { return SQLiteFiles::value(file(), sql.toUtf8()); }
    // A history row created at `created`.
    static bool addHistory(const QString &raw, const QString &polished, const QDateTime &created)
    {
        // Quotes are doubled for SQL: it's becomes it''s. One arg() call fills all three places in
        // a single pass, so a "%2" inside a text stays as written.
        return SQLiteFiles::exec(file(),
            QStringLiteral("INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) VALUES "
                           "('%1', 'local', 'Editor', '%2', '%3')")
                .arg(Dates::toIso8601(created), QString(raw).replace(QLatin1Char('\''), QStringLiteral("''")),
                    QString(polished).replace(QLatin1Char('\''), QStringLiteral("''")))
                .toUtf8());
    }

    TempHome home;
};

// The names of the notifications posted while it lives, with each one's object.
struct PostedNotifications : QObject
{
    PostedNotifications()
    {
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, this,
            [this](const QString &name, const QVariantMap &info) {
                // Both lists grow together, so names[i] and objects[i] belong to the same
                // notification.
                names.append(name);
                objects.append(info.value(QStringLiteral("object")).toString());
            });
    }
    qsizetype count(const char *name) const { return names.count(QLatin1String(name)); }

    QStringList names;
    QStringList objects;
};

} // namespace murmela::test
