/*
 * Holds the installed register as a plain pointer without owning it: whoever installs it must keep
 * it alive while installed.
 */
#include "dictation/session/NotesCaptureRecovery.h"

namespace murmela {

namespace {

NotesCaptureRecovery *g_shared = nullptr;

} // namespace

NotesCaptureRecovery::~NotesCaptureRecovery() = default;

NotesCaptureRecovery *NotesCaptureRecovery::shared()
{
    return g_shared;
}

void NotesCaptureRecovery::setShared(NotesCaptureRecovery *recovery)
{
    g_shared = recovery;
}

} // namespace murmela
