#pragma once

#include <QString>

namespace murmela {

// The text of `key` with its first "%d" taken by `count`, written with the digits and grouping of
// the current UI language (not the system's locale).
QString uiCountText(QStringView key, qint64 count);

} // namespace murmela
