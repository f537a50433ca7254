/*
 * Stores a structure in the process-wide map before announcing its note id, so a listener that
 * peeks during the notification already finds the entry.
 */
#include "notes/services/NotesStructurePending.h"

#include "base/NotificationCenter.h"

namespace murmela {

NotesStructurePending &NotesStructurePending::shared()
{
    static NotesStructurePending pending;
    return pending;
}

void NotesStructurePending::publish(const QString &noteID, const NotesStructureService::Response &structure)
{
    store(noteID, structure);
    NotificationCenter::shared().post(QLatin1String(kSuggestedNotification), {{QStringLiteral("object"), noteID}});
}

} // namespace murmela
