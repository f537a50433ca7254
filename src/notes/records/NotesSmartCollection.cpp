/*
 * Derives a collection's title key from its raw value and looks up its icon symbol name in a fixed
 * table.
 */
#include "notes/records/NotesSmartCollection.h"

namespace murmela::NotesSmartCollections {

QString titleKey(NotesSmartCollection collection)
{
    return QStringLiteral("notes.smart.") + toRaw(collection);
}

QString icon(NotesSmartCollection collection)
{
    switch (collection) {
    case NotesSmartCollection::openTasks:
        return QStringLiteral("checklist");
    case NotesSmartCollection::voiceToday:
        return QStringLiteral("mic.fill");
    case NotesSmartCollection::pinned:
        return QStringLiteral("pin.fill");
    case NotesSmartCollection::recentlyDeleted:
        return QStringLiteral("trash");
    }
    // Reached only by a value outside the enum, which gets an empty name.
    return {};
}

} // namespace murmela::NotesSmartCollections
