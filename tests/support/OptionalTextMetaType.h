#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

// A QtTest column of optional text. Declared once here: the test classes of a program may share
// one translation unit, where a second declaration would not compile.
Q_DECLARE_METATYPE(std::optional<QString>)
