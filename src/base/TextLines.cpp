/*
 * Cuts text at its line breaks, or flattens it to one visible line.
 */
#include "base/TextLines.h"

namespace murmela {

QStringList splitAtLineBreaks(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Also runs after a final break: "a\n" gives "a" and an empty line.
    lines.append(text.mid(start));
    return lines;
}

QString withoutHiddenCharacters(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    // Goes by whole code points: a format character above U+FFFF is two surrogates in UTF-16, and
    // neither half has the category Other_Format.
    for (const char32_t c : text.toUcs4()) {
        if (c == u'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
            shown.append(QLatin1Char(' '));
        else if (const QChar::Category category = QChar::category(c);
                 category != QChar::Other_Control && category != QChar::Other_Format)
            shown.append(QStringView(QChar::fromUcs4(c)));
    }
    return shown;
}

} // namespace murmela
