/*
 * Counts and cuts text by grapheme cluster, so that a cut never splits one. Each function first
 * tries an answer from the number of UTF-16 code units, and walks the boundaries with
 * QTextBoundaryFinder only when that does not settle it.
 */
#include "base/Graphemes.h"

#include <QTextBoundaryFinder>

namespace murmela {

qsizetype graphemeCount(const QString &text)
{
    // Plain ASCII without CR LF pairs has one character per code unit.
    bool simple = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString leadingGraphemes(const QString &text, qsizetype count)
{
    // A cluster takes at least one code unit, so text this short cannot hold more than `count` of
    // them.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    // For "e", a combining acute and "x" with a count of 1, the first boundary is 2, so both units
    // of the accented letter are kept.
    for (qsizetype position = finder.toNextBoundary(); position != -1; position = finder.toNextBoundary()) {
        if (++taken == count)
            return text.left(position);
    }
    return text;
}

QString trailingGraphemes(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype taken = 0;
    for (qsizetype position = finder.toPreviousBoundary(); position != -1; position = finder.toPreviousBoundary()) {
        if (++taken == count)
            return text.mid(position);
    }
    return text;
}

} // namespace murmela
