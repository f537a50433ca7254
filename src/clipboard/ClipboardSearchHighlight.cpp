#include "clipboard/ClipboardSearchHighlight.h"

#include <QFontDatabase>
#include <QRegularExpression>

namespace murmela::ClipboardSearchHighlight {

namespace {

// The lower-cased text, and for each of its positions (and its end) the position in the text
// of the character it came from.
struct Lowered
{
    QString text;
    QList<qsizetype> origin;
    QList<qsizetype> originEnd;
};

Lowered lower(const QString &text)
{
    Lowered result;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString piece = text.mid(i, width).toLower();
        for (qsizetype k = 0; k < piece.size(); ++k) {
            result.origin.append(i);
            result.originEnd.append(i + width);
        }
        result.text += piece;
        i += width;
    }
    return result;
}

} // namespace

QList<ClipboardHighlightSpan> spans(const QString &text, const QString &query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.trimmed().split(blanks, Qt::SkipEmptyParts);
    QList<ClipboardHighlightSpan> result;
    if (words.isEmpty() || text.isEmpty())
        return result;
    const Lowered lowered = lower(text);
    for (const QString &word : words) {
        const QString needle = word.toLower();
        for (qsizetype at = lowered.text.indexOf(needle); at >= 0;
             at = lowered.text.indexOf(needle, at + needle.size())) {
            const qsizetype start = lowered.origin[at];
            const qsizetype end = lowered.originEnd[at + needle.size() - 1];
            result.append({start, end - start});
        }
    }
    return result;
}

QList<QTextLayout::FormatRange> formats(const QString &text, const QString &query, const QColor &foreground)
{
    QTextCharFormat marked;
    QColor background(Qt::yellow);
    background.setAlphaF(0.35f);
    marked.setBackground(background);
    marked.setForeground(foreground);
    QList<QTextLayout::FormatRange> result;
    for (const ClipboardHighlightSpan &span : spans(text, query))
        result.append({int(span.start), int(span.length), marked});
    return result;
}

QFont font(const QFont &base, bool monospace)
{
    return monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
}

} // namespace murmela::ClipboardSearchHighlight
