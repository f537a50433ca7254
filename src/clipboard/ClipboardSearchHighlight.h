#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

namespace murmela {

// A stretch of an entry's text, in UTF-16 positions of the text itself.
struct ClipboardHighlightSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const ClipboardHighlightSpan &) const = default;
};

// Marks where each word of the search text literally occurs in an entry's text, letter case
// ignored, so that the user sees why the entry matched.
namespace ClipboardSearchHighlight {

// Each white-space-separated word of `query`, in order, at every occurrence (the scan resumes
// after each one). Positions are those of `text`, also where lower-casing changes a character's
// length ("İ" becomes two).
QList<ClipboardHighlightSpan> spans(const QString &text, const QString &query);

// The spans as formats for a text layout: a yellow background at 35 % and `foreground`.
QList<QTextLayout::FormatRange> formats(const QString &text, const QString &query, const QColor &foreground);

// The font of the whole text: the monospaced system font, or `base`.
QFont font(const QFont &base, bool monospace);

} // namespace ClipboardSearchHighlight

} // namespace murmela
