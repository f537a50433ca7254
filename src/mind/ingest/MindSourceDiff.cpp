/*
 * Compares two texts line by line with Myers' divide-and-conquer diff. lines() splits the texts,
 * refuses oversized ones, turns lines into integers with numbered() and has script() produce the
 * steps. script() strips common ends and lets bisect() cut what remains until each stretch is
 * plain removals and additions. compute() runs all of it on a worker thread, which works because
 * these functions share no mutable state.
 */
#include "mind/ingest/MindSourceDiff.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/FutureAwait.h"
#include "base/TextLines.h"

namespace murmela::MindSourceDiffEngine {

namespace {

enum class Op : quint8 { same, removed, added };

struct Step
{
    Op op;
    qsizetype index; // into the old lines for same and removed, the new lines for added
};

// Lines as numbers, equal when their canonical forms are, so the search compares integers.
struct Numbered
{
    std::vector<int> a;
    std::vector<int> b;
};

Numbered numbered(const QStringList &oldLines, const QStringList &newLines)
{
    // One table serves both sides, so a number means the same line in each. Old x, y and new y, z
    // become a = {0, 1} and b = {1, 2}.
    QHash<QString, int> ids;
    const auto number = [&ids](const QString &line) {
        // An accented letter written as one code point equals the same letter written with a
        // combining mark.
        const QString key = line.normalized(QString::NormalizationForm_C);
        const auto found = ids.constFind(key);
        if (found != ids.constEnd())
            return found.value();
        const int id = int(ids.size());
        ids.insert(key, id);
        return id;
    };
    Numbered n;
    n.a.reserve(size_t(oldLines.size()));
    n.b.reserve(size_t(newLines.size()));
    for (const QString &line : oldLines)
        n.a.push_back(number(line));
    for (const QString &line : newLines)
        n.b.push_back(number(line));
    return n;
}

// A stretch still to compare, or common lines to emit once the stretches before them are done.
struct Task
{
    qsizetype aLo, aHi, bLo, bHi;
    qsizetype sameCount = -1; // >= 0: emit that many common lines from aLo
};

// The middle snake's start of the shortest script for a[aLo, aHi) against b[bLo, bHi), both
// non-empty with no common first or last line; none when the cost cap was reached first.
std::optional<std::pair<qsizetype, qsizetype>> bisect(
    const std::vector<int> &a, const std::vector<int> &b, qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi)
{
    // Two searches advance together, one from the start and one from the end, and the stretch is
    // cut where they overlap. For a = {0, 1} and b = {1, 2}, with the cap out of play, they meet
    // in round 1 and the result is (2, 1): {0, 1} against {1}, then nothing against {2}.
    const qsizetype n = aHi - aLo;
    const qsizetype m = bHi - bLo;
    // Each search needs at most half of the worst cost n + m, rounded up: 5 against 3 lines gives
    // 4.
    const qsizetype maxD = std::min<qsizetype>((n + m + 1) / 2, kMaxEditCost);
    // Shifts diagonal k = x - y, which can be negative, to a valid index. With maxD 4 the offset
    // is 5 and the length 11, so k from -3 to 3 and its neighbours fit.
    const qsizetype offset = maxD + 1;
    const qsizetype length = 2 * offset + 1;
    // Each slot holds the furthest x reached on its diagonal; -1 marks one not reached yet.
    std::vector<qsizetype> v1(size_t(length), -1);
    std::vector<qsizetype> v2(size_t(length), -1);
    // Seeds the neighbour that round 0 reads, so both searches start at x = 0, y = 0.
    v1[size_t(offset + 1)] = 0;
    v2[size_t(offset + 1)] = 0;
    const qsizetype delta = n - m;
    // The cheapest cost is odd exactly when n - m is odd. The forward search then detects the
    // overlap, having made one more step than the reverse one; otherwise the reverse search does.
    const bool front = (delta % 2) != 0;
    qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0;
    for (qsizetype d = 0; d < maxD; ++d) {
        for (qsizetype k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
            const qsizetype i1 = offset + k1;
            // Takes whichever neighbour gets further: from k + 1 by adding a new line (x
            // unchanged), or from k - 1 by removing an old one (x + 1).
            qsizetype x1 = (k1 == -d || (k1 != d && v1[size_t(i1 - 1)] < v1[size_t(i1 + 1)])) ? v1[size_t(i1 + 1)]
                                                                                              : v1[size_t(i1 - 1)] + 1;
            qsizetype y1 = x1 - k1;
            while (x1 < n && y1 < m && a[size_t(aLo + x1)] == b[size_t(bLo + y1)]) {
                ++x1;
                ++y1;
            }
            v1[size_t(i1)] = x1;
            // A diagonal that ran off the grid is left out of later rounds, from the upper end
            // when x overran and from the lower end when y did.
            if (x1 > n) {
                k1end += 2;
            } else if (y1 > m) {
                k1start += 2;
            } else if (front) {
                // The same diagonal as seen by the reverse search, whose x counts from the end;
                // the paths overlap once x1 >= n - x2.
                const qsizetype i2 = offset + delta - k1;
                if (i2 >= 0 && i2 < length && v2[size_t(i2)] != -1 && x1 >= n - v2[size_t(i2)])
                    return std::pair {aLo + x1, bLo + y1};
            }
        }
        // The same walk from the ends: x2 and y2 count the lines already consumed from the back.
        for (qsizetype k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
            const qsizetype i2 = offset + k2;
            qsizetype x2 = (k2 == -d || (k2 != d && v2[size_t(i2 - 1)] < v2[size_t(i2 + 1)])) ? v2[size_t(i2 + 1)]
                                                                                              : v2[size_t(i2 - 1)] + 1;
            qsizetype y2 = x2 - k2;
            while (x2 < n && y2 < m && a[size_t(aLo + n - x2 - 1)] == b[size_t(bLo + m - y2 - 1)]) {
                ++x2;
                ++y2;
            }
            v2[size_t(i2)] = x2;
            if (x2 > n) {
                k2end += 2;
            } else if (y2 > m) {
                k2start += 2;
            } else if (!front) {
                const qsizetype i1 = offset + delta - k2;
                if (i1 >= 0 && i1 < length && v1[size_t(i1)] != -1) {
                    const qsizetype x1 = v1[size_t(i1)];
                    // Recovers y from the diagonal: k1 is i1 - offset and y is x1 - k1.
                    const qsizetype y1 = offset + x1 - i1;
                    if (x1 >= n - x2)
                        return std::pair {aLo + x1, bLo + y1};
                }
            }
        }
    }
    // Also reached below the cap when nothing matches: one old line against one different new line
    // gives maxD 1, and round 0 does not meet.
    return std::nullopt;
}

std::vector<Step> script(const Numbered &n)
{
    std::vector<Step> steps;
    std::vector<Task> tasks {{0, qsizetype(n.a.size()), 0, qsizetype(n.b.size())}};
    // Without recursion: a long script would otherwise nest as deep as it has changes.
    while (!tasks.empty()) {
        // The stack is last in, first out, so later parts are pushed first and the steps come out
        // in text order.
        Task t = tasks.back();
        tasks.pop_back();
        if (t.sameCount >= 0) {
            for (qsizetype i = 0; i < t.sameCount; ++i)
                steps.push_back({Op::same, t.aLo + i});
            continue;
        }
        while (t.aLo < t.aHi && t.bLo < t.bHi && n.a[size_t(t.aLo)] == n.b[size_t(t.bLo)]) {
            steps.push_back({Op::same, t.aLo});
            ++t.aLo;
            ++t.bLo;
        }
        qsizetype suffix = 0;
        // The bounds subtract the suffix so that it cannot overlap the prefix already taken. For
        // {1} against {1, 1} the prefix uses up the old line, the suffix is 0 and one line is
        // added.
        while (t.aLo < t.aHi - suffix && t.bLo < t.bHi - suffix
            && n.a[size_t(t.aHi - suffix - 1)] == n.b[size_t(t.bHi - suffix - 1)])
            ++suffix;
        t.aHi -= suffix;
        t.bHi -= suffix;
        // Pushed before the halves below, so these lines are emitted after them.
        if (suffix > 0)
            tasks.push_back({t.aHi, t.aHi + suffix, t.bHi, t.bHi + suffix, suffix});
        std::optional<std::pair<qsizetype, qsizetype>> split;
        if (t.aLo < t.aHi && t.bLo < t.bHi)
            split = bisect(n.a, n.b, t.aLo, t.aHi, t.bLo, t.bHi);
        if (split) {
            tasks.push_back({split->first, t.aHi, split->second, t.bHi});
            tasks.push_back({t.aLo, split->first, t.bLo, split->second});
            continue;
        }
        // Here one side is empty or no split was found. The whole stretch is then replaced, which
        // is still a correct script but, once the cap was hit, perhaps not the shortest.
        for (qsizetype i = t.aLo; i < t.aHi; ++i)
            steps.push_back({Op::removed, i});
        for (qsizetype j = t.bLo; j < t.bHi; ++j)
            steps.push_back({Op::added, j});
    }
    return steps;
}

} // namespace

QStringList splitLines(const QString &text)
{
    return splitAtLineBreaks(text);
}

MindSourceDiffResult lines(const QString &oldText, const QString &newText)
{
    const QStringList oldLines = splitLines(oldText);
    const QStringList newLines = splitLines(newText);
    MindSourceDiffResult result;
    // Either side over the limit is enough; the caller gets the flag and no lines.
    if (oldLines.size() > kMaxLines || newLines.size() > kMaxLines) {
        result.tooLarge = true;
        return result;
    }
    const std::vector<Step> steps = script(numbered(oldLines, newLines));
    result.lines.reserve(qsizetype(steps.size()));
    // Each stretch between common lines: its removed lines, then its added ones.
    std::vector<qsizetype> added;
    // Added lines wait here while removed ones go straight out, so the steps added 0, removed 3
    // are shown as removed 3, added 0.
    const auto flushAdded = [&] {
        for (const qsizetype j : added)
            result.lines.append({newLines.at(j), MindSourceDiffLine::Kind::added});
        added.clear();
    };
    for (const Step &step : steps) {
        switch (step.op) {
        case Op::same:
            flushAdded();
            // Shows the old text's spelling, which may differ from the new one in Unicode
            // composition.
            result.lines.append({oldLines.at(step.index), MindSourceDiffLine::Kind::same});
            break;
        case Op::removed:
            result.lines.append({oldLines.at(step.index), MindSourceDiffLine::Kind::removed});
            break;
        case Op::added:
            added.push_back(step.index);
            break;
        }
    }
    // Additions at the very end have no common line after them to flush them.
    flushAdded();
    return result;
}

QCoro::Task<MindSourceDiffResult> compute(QString oldText, QString newText)
{
    // The worker gets its own copies of the texts, so it does not depend on the coroutine's frame.
    QFuture<MindSourceDiffResult> work = QtConcurrent::run([oldText, newText] { return lines(oldText, newText); });
    co_return co_await awaitFromLoop(work);
}

} // namespace murmela::MindSourceDiffEngine
