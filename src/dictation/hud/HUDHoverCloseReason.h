/*
 * Pairs each close reason with a raw text, which the hover menu controller writes to its log when
 * the menu closes for that reason.
 */
#pragma once

#include "base/RawValues.h"

namespace murmela {

// Why the quick menu closed.
enum class HUDHoverCloseReason { PointerExit, RecordingStarted, UserDismiss, ModeChange, Resize };
MURMELA_RAW_VALUES(HUDHoverCloseReason, {HUDHoverCloseReason::PointerExit, "pointerExit"},
    {HUDHoverCloseReason::RecordingStarted, "recordingStarted"}, {HUDHoverCloseReason::UserDismiss, "userDismiss"},
    {HUDHoverCloseReason::ModeChange, "modeChange"}, {HUDHoverCloseReason::Resize, "resize"})

} // namespace murmela
