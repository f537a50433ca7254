#include "dictation/session/RecordingHUD.h"

namespace murmela {

RecordingHUD::~RecordingHUD() = default;

} // namespace murmela
