#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace murmela {

// One line of a source's text compared with an earlier one.
struct MindSourceDiffLine
{
    enum class Kind { same, added, removed };

    QString text; // without its line break
    Kind kind = Kind::same;

    bool operator==(const MindSourceDiffLine &) const = default;
};

struct MindSourceDiffResult
{
    QList<MindSourceDiffLine> lines;
    // Either text had more than kMaxLines lines: nothing was compared.
    bool tooLarge = false;
};

// A line-by-line comparison of two texts: the common beginning and end are taken off first, the
// rest is compared with Myers' linear-space method, so memory grows with the line counts and not
// with their product. Lines are equal when their canonical (NFC) forms are.
namespace MindSourceDiffEngine {

// Beyond this many lines in either text the comparison is refused with a message.
inline constexpr qsizetype kMaxLines = 200'000;
// Past this many differing lines in one stretch the search gives up on a shortest script and marks
// the rest of that stretch removed and added, which is still a correct comparison.
inline constexpr qsizetype kMaxEditCost = 4'096;

// The text cut at every line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and
// U+2029, each ending a line of its own; nothing is dropped (an empty text is one empty line).
QStringList splitLines(const QString &text);

// Within the stretch between two common lines the removed lines come first, then the added ones.
// The text of a common line is the old one. Blocking: for large texts use compute().
MindSourceDiffResult lines(const QString &oldText, const QString &newText);

// lines() on a worker thread.
QCoro::Task<MindSourceDiffResult> compute(QString oldText, QString newText);

} // namespace MindSourceDiffEngine

} // namespace murmela
