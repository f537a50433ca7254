/*
 * Keeps the one process-wide pointer to the hand-over; whoever installs it must remove it before
 * destroying it.
 */
#include "dictation/history/HistoryMindHandover.h"

namespace murmela {

namespace {

HistoryMindHandover *g_installed = nullptr;

} // namespace

HistoryMindHandover *HistoryMindHandover::installed()
{
    return g_installed;
}

void HistoryMindHandover::install(HistoryMindHandover *handover)
{
    g_installed = handover;
}

} // namespace murmela
