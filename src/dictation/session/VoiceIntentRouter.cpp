/*
 * Matches the start of a lowered copy of the text against two phrase tables, then cuts the body
 * out of the original so that its letter case survives. Because the match and the cut use
 * different strings, the phrase's length is carried between them in characters, not code units.
 * The tables are built at first use and only read afterwards, so concurrent calls share them
 * without a lock.
 */
#include "dictation/session/VoiceIntentRouter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "base/Graphemes.h"

namespace murmela::VoiceIntentRouter {

namespace {

// Phrases that lead to one kind. Rules are tried in list order, and the sorting by length holds
// only inside a rule.
struct PrefixRule
{
    enum class Kind { note, reminder };
    QStringList prefixes;
    Kind kind;
};

// The code-unit offset after the first `count` characters of `text`.
qsizetype offsetAfter(const QString &text, qsizetype count)
{
    // Steps from one grapheme boundary to the next. A count of 0 gives 0 and a count past the end
    // gives the text's size, so the result can be used for slicing without a further check.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype offset = 0;
    for (qsizetype i = 0; i < count; ++i) {
        offset = finder.toNextBoundary();
        if (offset < 0)
            return text.size();
    }
    return offset;
}

// Longest first; phrases of one length keep their order.
QList<PrefixRule> byLength(QList<PrefixRule> rules)
{
    for (PrefixRule &rule : rules) {
        // If "remind me" were tried before "remind me to", the text "remind me to call" would
        // match it and leave "to call" as the body instead of "call".
        std::stable_sort(rule.prefixes.begin(), rule.prefixes.end(),
            [](const QString &a, const QString &b) { return graphemeCount(a) > graphemeCount(b); });
    }
    return rules;
}

const QList<PrefixRule> &reminderRules()
{
    static const QList<PrefixRule> rules
        = byLength({{{QStringLiteral("добавь напоминание"), QStringLiteral("создай напоминание"),
                         QStringLiteral("создать напоминание"), QStringLiteral("новое напоминание"),
                         QStringLiteral("add reminder"), QStringLiteral("create reminder"),
                         QStringLiteral("set reminder"), QStringLiteral("new reminder"), QStringLiteral("напомни"),
                         QStringLiteral("remind me to"), QStringLiteral("remind me")},
            PrefixRule::Kind::reminder}});
    return rules;
}

const QList<PrefixRule> &noteRules()
{
    static const QList<PrefixRule> rules = byLength(
        {{{QStringLiteral("добавь заметку"), QStringLiteral("создай заметку"), QStringLiteral("создать заметку"),
              QStringLiteral("новая заметка"), QStringLiteral("запиши заметку"), QStringLiteral("записать заметку"),
              QStringLiteral("напиши заметку"), QStringLiteral("запиши в заметку"),
              QStringLiteral("записать в заметку"), QStringLiteral("add note"), QStringLiteral("create note"),
              QStringLiteral("new note"), QStringLiteral("take a note"), QStringLiteral("write a note"),
              QStringLiteral("write note")},
            PrefixRule::Kind::note}});
    return rules;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// What may follow a phrase: anything else means the phrase ran into a longer word.
bool endsPhrase(char32_t c)
{
    // "add notebook" fails here because "b" follows "add note", while "add note: milk" passes on
    // the colon.
    return QChar::isSpace(c) || isLineBreak(c) || QChar::isPunct(c);
}

char32_t codePointAt(const QString &text, qsizetype offset)
{
    // `offset` must lie inside the text. A surrogate pair is joined so that the character is
    // classified as a whole; a lone surrogate comes back as its own value.
    const QChar first = text.at(offset);
    if (first.isHighSurrogate() && offset + 1 < text.size() && text.at(offset + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(offset + 1));
    return first.unicode();
}

bool isBodyJunk(QChar c)
{
    // Narrower than `endsPhrase`: quotes and brackets end a phrase but are not stripped, so a
    // quoted body keeps its quotes.
    return c.isSpace() || isLineBreak(c.unicode()) || QStringView(u".,!?;:\u2026\u2014\u2013-").contains(c);
}

QString withoutJunk(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBodyJunk(text[begin]))
        ++begin;
    // Stopping at `begin` matters for a body of nothing but junk: the first loop has then moved
    // `begin` to the end, and the result is empty.
    while (end > begin && isBodyJunk(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

std::optional<std::pair<QString, PrefixRule::Kind>> matchPrefix(
    const QString &lowered, const QString &original, const QList<PrefixRule> &rules)
{
    for (const PrefixRule &rule : rules) {
        for (const QString &phrase : rule.prefixes) {
            if (!lowered.startsWith(phrase))
                continue;
            QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, lowered);
            boundaries.setPosition(phrase.size());
            // "add notè" does not begin with the character "e".
            if (!boundaries.isAtBoundary())
                continue;
            // The phrase is the whole text, so the body is empty. Returning here also keeps the
            // next check from reading past the end.
            if (phrase.size() == lowered.size())
                return std::pair {QString(), rule.kind};
            if (!endsPhrase(codePointAt(lowered, phrase.size())))
                continue;
            // Lower-casing may change the number of code units, hence the count in characters. For
            // "Remind me to call Ann" the phrase has 12, the slice is " call Ann" and the body
            // "call Ann".
            const qsizetype start = offsetAfter(original, graphemeCount(phrase));
            return std::pair {withoutJunk(QStringView(original).sliced(start)), rule.kind};
        }
    }
    return std::nullopt;
}

} // namespace

VoiceIntent resolve(const QString &raw, const QString &)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return {VoiceIntent::Kind::PlainText, QString()};
    const QString lowered = trimmed.toLower();
    // Phrases are compared at position 0, so both strings must already be trimmed, and the
    // original must be the one that was lowered.
    if (const auto match = matchPrefix(lowered, trimmed, reminderRules()))
        return {VoiceIntent::Kind::Reminder, match->first};
    if (const auto match = matchPrefix(lowered, trimmed, noteRules()))
        return {VoiceIntent::Kind::Note, match->first};
    // Only outer white space is gone here; closing punctuation stays, unlike in the bodies above.
    return {VoiceIntent::Kind::PlainText, trimmed};
}

} // namespace murmela::VoiceIntentRouter
