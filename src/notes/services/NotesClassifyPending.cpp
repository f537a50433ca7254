/*
 * Holds the one process-wide map, built on the first call.
 */
#include "notes/services/NotesClassifyPending.h"

namespace murmela {

NotesClassifyPending &NotesClassifyPending::shared()
{
    static NotesClassifyPending pending;
    return pending;
}

} // namespace murmela
