/*
 * Default bodies for the optional handler setters: the handlers passed in are dropped, never
 * called.
 */
#include "dictation/session/RecordingHUD.h"

namespace murmela {

RecordingHUD::~RecordingHUD() = default;

void RecordingHUD::bindPolishHandlers(bool, AutoCleanupLevel, PolishHandlers) { }

void RecordingHUD::setPositionHandlers(std::function<void(QPointF)>, std::function<void()>) { }

} // namespace murmela
