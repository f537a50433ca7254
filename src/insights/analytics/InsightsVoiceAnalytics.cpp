/*
 * Reduces insight events and history entries to one winning key per statistic. The event
 * statistics add up words per hour or application, the word statistics count tokens, and both hand
 * their hash to winner(). Raw and polished texts go through the same tokenize(), which is what
 * makes their tokens comparable. Nothing is kept between calls except the constant stop word set.
 */
#include "insights/analytics/InsightsVoiceAnalytics.h"

#include <QHash>

#include "base/Graphemes.h"

namespace murmela::InsightsVoiceAnalytics {

namespace {

// Starting at -1 lets a key whose total is 0 still win, so with totals of 0 or more the fallback
// comes back only for an empty hash. The strict comparison keeps the first of equal totals, and
// QHash iterates in no fixed order.
template <typename Key> Key winner(const QHash<Key, qint64> &totals, Key fallback)
{
    Key best = fallback;
    qint64 bestTotal = -1;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (it.value() > bestTotal) {
            best = it.key();
            bestTotal = it.value();
        }
    }
    return best;
}

bool longEnough(const QString &token)
{
    // Counted in graphemes, not UTF-16 units, so a letter with a combining mark counts once.
    return graphemeCount(token) >= 3;
}

} // namespace

const QSet<QString> &stopWords()
{
    static const QSet<QString> words {u"the"_qs, u"a"_qs, u"an"_qs, u"and"_qs, u"or"_qs, u"to"_qs, u"of"_qs, u"in"_qs,
        u"on"_qs, u"for"_qs, u"is"_qs, u"it"_qs, u"that"_qs, u"this"_qs, u"with"_qs, u"i"_qs, u"you"_qs, u"we"_qs,
        u"they"_qs, u"he"_qs, u"she"_qs, u"my"_qs, u"your"_qs, u"our"_qs, u"at"_qs, u"be"_qs, u"as"_qs, u"so"_qs,
        u"if"_qs, u"и"_qs, u"в"_qs, u"на"_qs, u"что"_qs, u"это"_qs, u"как"_qs, u"но"_qs, u"не"_qs, u"я"_qs, u"ты"_qs,
        u"мы"_qs, u"вы"_qs, u"он"_qs, u"она"_qs, u"они"_qs};
    return words;
}

QStringList tokenize(const QString &text)
{
    const QString lower = text.toLower();
    QStringList tokens;
    QString current;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        // A surrogate pair is joined before it is classified, because its halves alone are no
        // letters. A high surrogate at the very end stands for itself.
        const char32_t code = lower.at(i).isHighSurrogate() && i + 1 < lower.size()
            ? QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1))
            : lower.at(i).unicode();
        const int width = code > 0xFFFF ? 2 : 1;
        if (QChar::isLetterOrNumber(code) || QChar::isMark(code)) {
            current += lower.mid(i, width);
        } else if (!current.isEmpty()) {
            // Any other character closes the token: "Don't stop" gives "don", "t" and "stop".
            tokens.append(current);
            current.clear();
        }
        // The loop adds one itself, so only the second half of a pair is skipped here.
        i += width - 1;
    }
    // Text that ends in a letter has no separator after it to close the last token.
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

int peakHour(const QList<InsightsSessionEvent> &events)
{
    QHash<int, qint64> totals;
    // The hour is taken in the system's zone: 23:30 UTC counts under hour 1 at UTC+2.
    for (const InsightsSessionEvent &event : events)
        totals[event.createdAt.toLocalTime().time().hour()] += event.wordCount;
    return winner(totals, 10);
}

QString topAppName(const QList<InsightsSessionEvent> &events)
{
    QHash<QString, qint64> totals;
    for (const InsightsSessionEvent &event : events) {
        // Unnamed events are left out so that an empty name cannot win over a real one.
        if (!event.appName.isEmpty())
            totals[event.appName] += event.wordCount;
    }
    return winner(totals, u"Desktop"_qs);
}

QString mostUsedWord(const QList<HistoryEntry> &history)
{
    QHash<QString, qint64> counts;
    for (const HistoryEntry &entry : history) {
        for (const QString &token : tokenize(entry.polishedText)) {
            if (longEnough(token) && !stopWords().contains(token))
                ++counts[token];
        }
    }
    return winner(counts, QString());
}

QString mostCorrectedWord(const QList<HistoryEntry> &history)
{
    QHash<QString, qint64> counts;
    for (const HistoryEntry &entry : history) {
        const QStringList raw = tokenize(entry.rawText);
        // The set belongs to one entry, so a word is compared only with its own raw text. Raw "he
        // has went" and polished "He has gone" count just "gone".
        const QSet<QString> rawSet(raw.cbegin(), raw.cend());
        for (const QString &token : tokenize(entry.polishedText)) {
            if (longEnough(token) && !rawSet.contains(token))
                ++counts[token];
        }
    }
    return winner(counts, QString());
}

} // namespace murmela::InsightsVoiceAnalytics
