#pragma once

#include <QMetaType>

#include "dictation/hud/RecordingHUDModel.h"
#include "foundation/config/HudConfig.h"

// QtTest columns of the HUD's states and looks. Declared once here: the test classes of a program
// may share one translation unit, where a second declaration would not compile.
Q_DECLARE_METATYPE(murmela::RecordingHUDModel::DisplayMode)
Q_DECLARE_METATYPE(murmela::RecordingHUDModel::Phase)
Q_DECLARE_METATYPE(murmela::HudMicStyle)
Q_DECLARE_METATYPE(murmela::HudEqualizerMode)
Q_DECLARE_METATYPE(murmela::HudSurfaceTheme)
