/*
 * Reads a phrase in two stages. parse() asks the detector first and, when it gives a usable date,
 * cuts the date phrase out of the text; otherwise parseRelativeSpoken() looks for a count of hours
 * and then for a time of day, shifted by words such as "tomorrow". Both stages build the draft
 * with draftWith(), but only the first removes the date words and fillers from the text.
 */
#include "notes/reminders/ReminderNLParser.h"

#include <array>

#include <QRegularExpression>

namespace murmela {

namespace {

using namespace Qt::StringLiterals;

const std::array<QString, 3> kPrefixPatterns {u"(?i)^remind me\\s+"_s, u"(?i)^reminder\\s+"_s, u"(?i)^напомни\\s+"_s};
const QString kFillerPattern = u"(?i)\\b(at|on|to|about|that)\\b"_s;
// "через", "in", "в" and "at" must start a word: "Kevin 3 h", "chat 5" or "Иванов 5" names no
// time. \b alone would not do, since without Unicode properties it takes "в" for no word character.
const QString kHoursPattern = u"(?<![\\p{L}\\p{N}_])(?:через|in)\\s+(\\d+)\\s*(?:час|hour|hr|h|ч)"_s;
// The part-of-day word is matched but not captured; the evening shift is decided later from the
// whole phrase.
const QString kTimePattern = u"(?<![\\p{L}\\p{N}_])(?:в|at)\\s+(\\d{1,2})(?::(\\d{2}))?\\s*(?:утра|вечера|am|pm)?"_s;
const std::array<QString, 2> kOneDayWords {u"завтра"_s, u"tomorrow"_s};
// Each of these contains a one-day word ("послезавтра" holds "завтра"), so this list has to be
// tested before the other.
const std::array<QString, 2> kTwoDayWords {u"послезавтра"_s, u"day after tomorrow"_s};
const std::array<QString, 2> kEveningWords {u"вечера"_s, u"pm"_s};

bool containsAny(const QString &text, const auto &words)
{
    for (const QString &word : words)
        if (text.contains(word))
            return true;
    return false;
}

// A pattern that does not compile leaves the text as it is.
QString removeAll(QString text, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    if (expression.isValid())
        text.remove(expression);
    return text;
}

QString removePrefixes(QString text)
{
    for (const QString &pattern : kPrefixPatterns)
        text = removeAll(text, pattern);
    return text;
}

ReminderDraft draftWith(const QString &text, const QDateTime &date)
{
    ReminderDraft draft;
    draft.text = text;
    draft.date = date;
    return draft;
}

} // namespace

ReminderNLParser::ReminderNLParser(QTimeZone timeZone, DateDetector detector)
    : m_timeZone(std::move(timeZone))
    , m_detector(std::move(detector))
{
}

std::optional<ReminderDraft> ReminderNLParser::parse(const QString &text, const QDateTime &reference) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!m_detector)
        return parseRelativeSpoken(trimmed, reference);

    // The offsets in the match count from the start of `trimmed`, so the cut below must be made in
    // that string, before prefixes are removed.
    const std::optional<ReminderDateMatch> match = m_detector(trimmed, reference, m_timeZone);
    // A date up to a minute in the past still counts: the phrase took a moment to say.
    if (!match || !match->date || !match->date->isValid() || *match->date <= reference.addSecs(-60))
        return parseRelativeSpoken(trimmed, reference);

    QString rest = trimmed;
    if (match->start >= 0 && match->length >= 0 && match->start + match->length <= rest.size())
        rest.remove(match->start, match->length);
    // "Remind me to call mom" becomes "to call mom" without its prefix and "call mom" without the
    // filler. Fillers go wherever they stand in the rest, not just beside the date.
    rest = removeAll(removePrefixes(rest), kFillerPattern).trimmed();
    while (rest.startsWith(u',') || rest.startsWith(u'.'))
        rest.remove(0, 1);
    while (rest.endsWith(u',') || rest.endsWith(u'.'))
        rest.chop(1);
    // A phrase that is nothing but a date keeps its full wording, so the draft is not left without
    // text.
    return draftWith(rest.isEmpty() ? trimmed : rest, *match->date);
}

std::optional<ReminderDraft> ReminderNLParser::parseRelativeSpoken(
    const QString &text, const QDateTime &reference) const
{
    const QString lower = text.toLower();
    const QDateTime local = reference.toTimeZone(m_timeZone);

    QDateTime base = local;
    if (containsAny(lower, kTwoDayWords))
        base = local.addDays(2);
    else if (containsAny(lower, kOneDayWords))
        base = local.addDays(1);
    // Adding days can leave the range of QDateTime; the reference's own day is used then.
    if (!base.isValid())
        base = local;

    if (const auto hours = matchFirst(lower, kHoursPattern)) {
        bool ok = false;
        const int h = hours->first.toInt(&ok);
        // At most a week (168 hours). A count outside the range, or too large for an int, does not
        // end the parse: the time pattern is still tried.
        if (ok && h >= 1 && h <= 168) {
            // Added as elapsed seconds, so a clock change in between does not alter the wait: "in
            // 2 hours" said at 14:30 is due 7200 seconds later.
            const QDateTime date = local.addSecs(qint64(h) * 3600);
            if (date.isValid())
                return draftWith(cleanReminderText(text), date);
        }
    }

    const auto time = matchFirst(lower, kTimePattern);
    if (!time)
        return std::nullopt;
    int hour = time->first.toInt();
    const int minute = time->second ? time->second->toInt() : 0;
    // Anywhere in the phrase, as spoken: "at 9 ... in the evening" has no pattern of its own.
    if (containsAny(lower, kEveningWords) && hour <= 11)
        hour += 12;
    // An hour past 23 or a minute past 59 makes no time of day, so no date.
    const QTime timeOfDay(hour, minute);
    if (!timeOfDay.isValid())
        return std::nullopt;
    // Takes the day from `base` and the time from the phrase: "завтра в 9 вечера" gives the next
    // day and hour 9, raised to 21:00.
    QDateTime date(base.date(), timeOfDay, m_timeZone);
    if (!date.isValid())
        return std::nullopt;
    // A time already past today means the next day: "at 9" said at 10:00 is due tomorrow at 09:00.
    if (date < reference && !containsAny(lower, kOneDayWords)) {
        const QDateTime nextDay = date.addDays(1);
        if (nextDay.isValid())
            date = nextDay;
    }
    return draftWith(cleanReminderText(text), date);
}

std::optional<std::pair<QString, std::optional<QString>>> ReminderNLParser::matchFirst(
    const QString &text, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    // A start below zero marks a group that took no part in the match, as the minutes do in "at
    // 5".
    if (!match.hasMatch() || expression.captureCount() < 1 || match.capturedStart(1) < 0)
        return std::nullopt;
    std::optional<QString> second;
    if (expression.captureCount() >= 2 && match.capturedStart(2) >= 0)
        second = match.captured(2);
    return std::pair {match.captured(1), second};
}

QString ReminderNLParser::cleanReminderText(const QString &text)
{
    return removePrefixes(text).trimmed();
}

} // namespace murmela
