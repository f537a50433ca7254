#pragma once

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// The built-in lists of the notes sidebar, in the sidebar's order.
enum class NotesSmartCollection { openTasks, voiceToday, pinned, recentlyDeleted };
MURMELA_RAW_VALUES(NotesSmartCollection, {NotesSmartCollection::openTasks, "openTasks"},
    {NotesSmartCollection::voiceToday, "voiceToday"}, {NotesSmartCollection::pinned, "pinned"},
    {NotesSmartCollection::recentlyDeleted, "recentlyDeleted"})

namespace NotesSmartCollections {
// The UI string key of a collection's title ("notes.smart.openTasks").
QString titleKey(NotesSmartCollection collection);
// The symbol name of its icon.
QString icon(NotesSmartCollection collection);
} // namespace NotesSmartCollections

} // namespace murmela
