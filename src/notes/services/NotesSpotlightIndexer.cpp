#include "notes/services/NotesSpotlightIndexer.h"

#include "base/MurmelaLog.h"
#include "platform/SearchIndex.h"

namespace murmela {

bool NotesSpotlightIndexer::install(SearchIndex &index)
{
    // Nothing is followed or built: with no index to take the items, that would be work for
    // nobody. An index that takes items has no indexer yet, and the log says so too.
    MurmelaLog::info(index.takesApplicationItems()
            ? QStringLiteral("Notes search indexing: this desktop's index is not supported yet; notes are not indexed")
            : QStringLiteral("Notes search indexing: no desktop index takes application items; notes are not indexed"));
    return false;
}

} // namespace murmela
