#pragma once

#include <QString>

namespace murmela {

// The visible text for a string-table key in the current UI language (the key itself when the
// tables lack it). The one place where navigation and appearance texts are looked up.
QString uiText(const QString &key);

} // namespace murmela
