#pragma once

#include <optional>

#include <QColor>
#include <QString>

namespace murmela {

// The hex text of the Mind environment's colour overrides: "#RRGGBB", opaque, upper case.
namespace MindEnvironmentHexColor {

// The opaque sRGB colour of a text of six or three hex digits, with or without one leading "#",
// in any case, trimmed of white space; none for anything else (eight digits included).
std::optional<QColor> color(const std::optional<QString> &text);
// "#RRGGBB" of the colour's sRGB components, each rounded half away from zero; alpha is dropped.
// "#000000" for a colour that has no sRGB form.
QString hex(const QColor &color);

} // namespace MindEnvironmentHexColor

} // namespace murmela
