#pragma once

#include <QObject>
#include <QStringList>

#include "base/NotificationCenter.h"
#include "notes/capture/NotesOutbox.h"
#include "NotesTestSupport.h"

namespace murmela::test {

// The notification names posted from its making on, in order; with the note id of each
// "murmela.notesDidChange" kept apart.
struct PostedNames : QObject
{
    PostedNames()
    {
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, this,
            [this](const QString &name, const QVariantMap &userInfo) {
                names.append(name);
                if (name == QLatin1String("murmela.notesDidChange"))
                    changedNotes.append(userInfo.value(QStringLiteral("object")).toString());
            });
    }
    qsizetype count(const char *name) const { return names.count(QLatin1String(name)); }
    qsizetype outboxChanges() const { return count(NotesOutbox::kChangedNotification); }

    QStringList names;
    QStringList changedNotes;
};

// Every write of the table fails from here on, as a full disk or a read-only file would.
inline bool refuseWrites(RawDb &raw, const char *table, const char *event = "INSERT")
{
    return raw.exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                                   "'refused'); END;")
                        .arg(QLatin1String(table), QLatin1String(event)));
}

inline bool allowWrites(RawDb &raw, const char *table, const char *event = "INSERT")
{
    return raw.exec(QStringLiteral("DROP TRIGGER refuse_%1_%2;").arg(QLatin1String(table), QLatin1String(event)));
}

} // namespace murmela::test
