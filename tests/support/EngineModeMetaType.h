#pragma once

#include <QMetaType>

#include "foundation/config/ConfigEnums.h"

// A QtTest column of engine modes. Declared once here: the test classes of a program may share one
// translation unit, where a second declaration would not compile.
Q_DECLARE_METATYPE(murmela::EngineMode)
