/*
 * Derives a one-line title from note text: title picks and trims one line, and shortened cuts it
 * at the cluster offsets from clusterEnds, so no combined emoji or accented letter is split.
 */
#include "notes/records/NoteTitleHeuristics.h"

#include <QTextBoundaryFinder>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela::NoteTitleHeuristics {

namespace {

constexpr int kMaxCharacters = 60;
constexpr int kKeptCharacters = 57;

// The offsets after each of the first `count` grapheme clusters.
QList<qsizetype> clusterEnds(const QString &text, int count)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (ends.size() < count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 once past the end, so a short text yields fewer offsets than asked
        // for.
        if (next <= 0)
            break;
        ends.append(next);
    }
    return ends;
}

} // namespace

QString title(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString candidate = NotesEmptyGuard::trimmed(lines.isEmpty() ? text : lines.first());
    if (candidate.isEmpty())
        return AppLanguageStore::shared().t(u"notes.untitled");
    return shortened(candidate, kMaxCharacters, kKeptCharacters);
}

QString shortened(const QString &text, int maxCharacters, int keptCharacters)
{
    // One cluster beyond the limit is enough to prove the text too long, so the rest of a long
    // note is not scanned.
    const QList<qsizetype> ends = clusterEnds(text, maxCharacters + 1);
    if (ends.size() <= maxCharacters)
        return text;
    // With 57 kept, index 56 holds the offset after the 57th cluster; keptCharacters must
    // therefore be at least 1.
    return text.left(ends.at(keptCharacters - 1)) + QChar(0x2026);
}

} // namespace murmela::NoteTitleHeuristics
