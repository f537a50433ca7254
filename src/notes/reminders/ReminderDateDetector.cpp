/*
 * Finds the first English or Russian date phrase in a text, joins a time phrase next to it and
 * resolves both against a reference moment in a time zone. Seven patterns compete for the date,
 * and the winner's kind tells which capture groups hold day, month and year. A time is sought
 * after the date first, and before it only when none follows. The result gives the span of the
 * whole phrase even when it names no real moment; its date is then empty.
 */
#include "notes/reminders/ReminderDateDetector.h"

#include <array>

#include <QRegularExpression>
#include <QStringList>

namespace murmela {

namespace {

using namespace Qt::StringLiterals;

// Without Unicode properties \d takes only ASCII digits, which is all toInt() reads.
constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption;

// Keeps a phrase from starting or ending inside a word ("chat 5", "Иванов 5").
const QString kBefore = u"(?<![\\p{L}\\p{N}_])"_s;
const QString kAfter = u"(?![\\p{L}\\p{N}_])"_s;

// The order is calendar order and the outer parentheses are part of the text: indexIn strips them
// and takes the month number from the position.
const QString kEnglishMonths
    = u"(january|february|march|april|may|june|july|august|september|october|november|december)"_s;
const QString kRussianMonths = u"(января|февраля|марта|апреля|мая|июня|июля|августа|сентября|октября|ноября|декабря)"_s;
const QString kDayPeriod = u"(am|pm|утра|дня|вечера|ночи)"_s;

// A time of day: "at 5", "at 5:30 pm", "17:30", "5pm", "в 9 вечера". Groups: 1-3, 4-6 or 7-8.
QString timePattern()
{
    // One arg() call fills all three %1, and the parentheses in kDayPeriod make groups 3, 6 and 8.
    // A lone number is not a time: it needs a preposition, minutes or a day period.
    return u"(?:(?:at|в)\\s+(\\d{1,2})(?::(\\d{2}))?(?:\\s*%1)?|(\\d{1,2}):(\\d{2})(?:\\s*%1)?|(\\d{1,2})\\s*%1)"_s.arg(
        kDayPeriod);
}

// Selects how detectReminderDate reads the captures, so a kind and the group order of its pattern
// must change together.
enum class DateKind { englishWeekday, russianWeekday, monthDay, dayMonth, russianDayMonth, iso, dotted };

struct DateRule
{
    DateKind kind;
    QRegularExpression pattern;
};

// Compiled on every call, like the parser's own patterns: one call per user action, and nothing
// shared between threads.
std::array<DateRule, 7> dateRules()
{
    return {{
        {DateKind::englishWeekday,
            QRegularExpression(kBefore
                    + u"(?:(?:next|this)\\s+)?(monday|tuesday|wednesday|thursday|friday|saturday|sunday)"_s + kAfter,
                kOptions)},
        // The preposition goes with the phrase: Russian has no filler words that are removed later.
        {DateKind::russianWeekday,
            QRegularExpression(kBefore
                    + u"(?:во?\\s+)?(?:(?:следующ|эт)\\p{L}*\\s+)?(понедельник|вторник|сред[уа]|четверг|пятниц[уа]|суббот[уа]|воскресенье)"_s
                    + kAfter,
                kOptions)},
        {DateKind::monthDay,
            QRegularExpression(
                kBefore + kEnglishMonths + u"\\s+(\\d{1,2})(?:st|nd|rd|th)?(?:,?\\s+(\\d{4}))?"_s + kAfter, kOptions)},
        {DateKind::dayMonth,
            QRegularExpression(kBefore + u"(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?"_s + kEnglishMonths
                    + u"(?:,?\\s+(\\d{4}))?"_s + kAfter,
                kOptions)},
        {DateKind::russianDayMonth,
            QRegularExpression(
                kBefore + u"(\\d{1,2})\\s+"_s + kRussianMonths + u"(?:\\s+(\\d{4})(?:\\s*года)?)?"_s + kAfter,
                kOptions)},
        {DateKind::iso, QRegularExpression(kBefore + u"(\\d{4})-(\\d{1,2})-(\\d{1,2})"_s + kAfter, kOptions)},
        {DateKind::dotted, QRegularExpression(kBefore + u"(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"_s + kAfter, kOptions)},
    }};
}

// Counts from 1, and gives 0 for a word not in the list: "March" among the English months gives 3.
int indexIn(const QString &list, const QString &word)
{
    // The alternation inside the outer parentheses, in calendar order.
    return int(list.mid(1, list.size() - 2).split(u'|').indexOf(word.toLower())) + 1;
}

// Three letters tell the days apart whatever the case ending: "среда" and "среду" both give 3.
// Monday is 1, as in QDate::dayOfWeek().
int russianWeekday(const QString &word)
{
    const QStringList stems {u"пон"_s, u"вто"_s, u"сре"_s, u"чет"_s, u"пят"_s, u"суб"_s, u"вос"_s};
    return int(stems.indexOf(word.left(3).toLower())) + 1;
}

// The time of day of a time phrase; none when the hour or minute is out of range.
std::optional<QTime> timeFrom(const QRegularExpressionMatch &match)
{
    // Picks the hour group of the alternative that matched; groups that took no part read as
    // empty.
    int group = !match.captured(1).isEmpty() ? 1 : !match.captured(4).isEmpty() ? 4 : 7;
    const int hour = match.captured(group).toInt();
    const int minute = group == 7 ? 0 : match.captured(group + 1).toInt();
    const QString period = match.captured(group == 7 ? 8 : group + 2).toLower();
    int hour24 = hour;
    // "5 pm" becomes 17 and "12 pm" stays 12, while "12 am" becomes 0.
    if (period == u"pm"_s || period == u"дня"_s || period == u"вечера"_s) {
        if (hour < 12)
            hour24 += 12;
    } else if ((period == u"am"_s || period == u"ночи"_s) && hour == 12) {
        hour24 = 0;
    }
    // A day period needs a 12-hour clock, so "17:30 pm" is refused although 17:30 alone is fine.
    if (!period.isEmpty() && (hour < 1 || hour > 12))
        return std::nullopt;
    const QTime time(hour24, minute);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

struct Found
{
    DateKind kind;
    QRegularExpressionMatch match;
};

std::optional<Found> firstDatePhrase(const QString &text)
{
    std::optional<Found> first;
    const std::array<DateRule, 7> rules = dateRules();
    for (const DateRule &rule : rules) {
        const QRegularExpressionMatch match = rule.pattern.match(text);
        if (!match.hasMatch())
            continue;
        // The earliest phrase wins whatever the order of the rules: "may 5 june" gives "may 5",
        // not "5 june". At an equal start the longer match wins.
        if (!first || match.capturedStart() < first->match.capturedStart()
            || (match.capturedStart() == first->match.capturedStart()
                && match.capturedLength() > first->match.capturedLength()))
            first = Found {rule.kind, match};
    }
    return first;
}

// The day a calendar date without a year names: this year's, or next year's once it has passed.
QDate comingDate(int month, int day, const QDate &today)
{
    // With today at 10 March, "10 March" is today and "9 March" falls in next year. A day that
    // does not exist, such as 31 April, is returned invalid for the caller to reject.
    const QDate thisYear(today.year(), month, day);
    if (!thisYear.isValid() || thisYear >= today)
        return thisYear;
    return QDate(today.year() + 1, month, day);
}

} // namespace

std::optional<ReminderDateMatch> detectReminderDate(
    const QString &text, const QDateTime &reference, const QTimeZone &zone)
{
    const std::optional<Found> found = firstDatePhrase(text);
    if (!found)
        return std::nullopt;
    const QRegularExpressionMatch &date = found->match;
    qsizetype start = date.capturedStart();
    qsizetype end = date.capturedEnd();

    // A time phrase that names no real time spoils the whole phrase rather than falling to 09:00.
    bool timeGiven = false;
    std::optional<QTime> time;
    const QRegularExpression timeAfter(u"\\s*,?\\s*"_s + timePattern() + kAfter, kOptions);
    // Run on the text up to the date, so \z makes the time phrase end right where the date begins,
    // as in "5pm on friday".
    const QRegularExpression timeBefore(kBefore + u"("_s + timePattern() + u")\\s+(?:on\\s+)?\\z"_s, kOptions);
    // Anchored at the end of the date, so a time further along in the text is not taken for this
    // date.
    const QRegularExpressionMatch after
        = timeAfter.match(text, end, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (after.hasMatch()) {
        timeGiven = true;
        time = timeFrom(after);
        end = after.capturedEnd();
    } else {
        const QRegularExpressionMatch before = timeBefore.match(text.left(start));
        if (before.hasMatch()) {
            timeGiven = true;
            // Group 1 wraps the time phrase: its own groups are shifted by one.
            const QRegularExpression alone(u"^"_s + timePattern(), kOptions);
            time = timeFrom(alone.match(before.captured(1)));
            start = before.capturedStart();
        }
    }

    // Today is the day in `zone`: 23:30 UTC is already tomorrow at UTC+3.
    const QDateTime local = reference.toTimeZone(zone);
    const QDate today = local.date();
    QDate day;
    switch (found->kind) {
    case DateKind::englishWeekday:
    case DateKind::russianWeekday: {
        const int weekday = found->kind == DateKind::englishWeekday
            ? indexIn(u"(monday|tuesday|wednesday|thursday|friday|saturday|sunday)"_s, date.captured(1))
            : russianWeekday(date.captured(1));
        // Adding 7 keeps the remainder from going negative: from Wednesday (3) to Monday (1) is 5
        // days.
        int ahead = (weekday - today.dayOfWeek() + 7) % 7;
        // Today's own weekday means today only with a time still to come. On a Friday at 15:00,
        // "friday 17:00" is today, but "friday 14:00" and plain "friday" are a week ahead.
        if (ahead == 0 && !(time && QDateTime(today, *time, zone) > reference))
            ahead = 7;
        day = today.addDays(ahead);
        break;
    }
    case DateKind::monthDay:
    case DateKind::dayMonth:
    case DateKind::russianDayMonth: {
        const bool monthFirst = found->kind == DateKind::monthDay;
        const int month = indexIn(found->kind == DateKind::russianDayMonth ? kRussianMonths : kEnglishMonths,
            date.captured(monthFirst ? 1 : 2));
        const int dayOfMonth = date.captured(monthFirst ? 2 : 1).toInt();
        // Group 3 is the year in all three patterns. A written year is taken as it stands, even
        // when the date has passed.
        day = date.captured(3).isEmpty() ? comingDate(month, dayOfMonth, today)
                                         : QDate(date.captured(3).toInt(), month, dayOfMonth);
        break;
    }
    case DateKind::iso:
        day = QDate(date.captured(1).toInt(), date.captured(2).toInt(), date.captured(3).toInt());
        break;
    case DateKind::dotted:
        // Day first: 05.10.2030 is 5 October.
        day = QDate(date.captured(3).toInt(), date.captured(2).toInt(), date.captured(1).toInt());
        break;
    }

    ReminderDateMatch result {start, end - start, std::nullopt};
    // A plain "friday" gets 09:00, while "friday 25:00" keeps its span but gets no date.
    if (day.isValid() && (time || !timeGiven))
        result.date = QDateTime(day, time.value_or(QTime(9, 0)), zone);
    return result;
}

} // namespace murmela
