/*
 * Gives the panel interface's virtual destructor its one out-of-line definition.
 */
#include "dictation/hud/RecordingHUDPanel.h"

namespace murmela {

RecordingHUDPanel::~RecordingHUDPanel() = default;

} // namespace murmela
