/*
 * Converts between hex text and opaque colours. Reading first brings the text to six checked
 * digits, so the parsing after it needs no error handling; writing goes through 8-bit channels.
 */
#include "mind/style/MindEnvironmentHexColor.h"

#include <algorithm>
#include <cmath>

namespace murmela::MindEnvironmentHexColor {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The six upper-case digits without "#", or none.
std::optional<QString> normalize(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString digits = text->trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    // Doubled before any check, as the short form is written.
    if (digits.size() == 3) {
        // A copy, since `digits` is rebuilt from it: "abc" becomes "aabbcc".
        const QString s = digits;
        digits = QString(s[0]) + s[0] + s[1] + s[1] + s[2] + s[2];
    }
    if (digits.size() != 6)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    return digits.toUpper();
}

// Extended-range colours can hold components outside 0 to 1. A value of 1.2 gives 306 and is cut
// to 255, which keeps each channel at two digits.
int channel(double component)
{
    // std::round rounds halves away from zero: 0.5 * 255 gives 128.
    return int(std::clamp(std::round(component * 255.0), 0.0, 255.0));
}

} // namespace

std::optional<QColor> color(const std::optional<QString> &text)
{
    const std::optional<QString> digits = normalize(text);
    if (!digits)
        return std::nullopt;
    // "#FF8000" gives 0xFF8000, which the shifts split into 255, 128 and 0.
    const uint v = digits->toUInt(nullptr, 16);
    return QColor::fromRgbF(((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1.0f);
}

QString hex(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    // A colour may be stored as HSV or another model, so it is converted before its channels are
    // read.
    const QColor rgb = color.toRgb();
    return QString::asprintf("#%02X%02X%02X", channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()));
}

} // namespace murmela::MindEnvironmentHexColor
