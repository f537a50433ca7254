/*
 * Keeps one process-wide pointer to the installed sync, atomic so that threads can read and
 * replace it.
 */
#include "dictation/session/DictationHistorySync.h"

#include <atomic>

namespace murmela {

namespace {

std::atomic<DictationHistorySync *> g_sync {nullptr};

} // namespace

DictationHistorySync *DictationHistorySync::installed()
{
    return g_sync.load();
}

void DictationHistorySync::install(DictationHistorySync *sync)
{
    g_sync.store(sync);
}

} // namespace murmela
