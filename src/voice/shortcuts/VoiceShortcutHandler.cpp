/*
 * Turns a message that opens with a known command into a SelfAction, by pattern matching alone.
 * parseLocal() picks one parser by the opening words; that parser cuts out the title, recipient,
 * notebook or content and builds the action through the shared helpers. Reminders and events take
 * their date from extractDate(), read against the clock given at construction, and fall back to a
 * fixed offset from it. A command whose required part is missing gives no action.
 */
#include "voice/shortcuts/VoiceShortcutHandler.h"

#include <QRegularExpression>
#include <QUuid>

#include "base/Dates.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/reminders/ReminderNLParser.h"

namespace murmela {

namespace {

constexpr qint64 kEventOffsetSeconds = 7200;

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The key's text in the UI language; its placeholders are filled only when an argument is given,
// otherwise the text comes back as it is.
QString label(const char16_t *key, const std::optional<QString> &argument)
{
    const QString text = AppLanguageStore::shared().t(QStringView(key));
    return argument ? AppLanguageStore::fillPlaceholders(text, {*argument}) : text;
}

SelfAction action(const char *type, const char *icon, QString labelText)
{
    SelfAction made;
    made.id = newID();
    made.type = QLatin1String(type);
    made.icon = QLatin1String(icon);
    made.label = std::move(labelText);
    return made;
}

// The first match of `pattern`; none when it does not match.
std::optional<QRegularExpressionMatch> firstMatch(const QString &text, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match;
}

// A group that took no part in the match has the start -1 and gives an empty string, as does one
// holding only blanks, so callers need a single emptiness test.
QString groupText(const QRegularExpressionMatch &match, int group)
{
    return match.capturedStart(group) < 0 ? QString() : match.captured(group).trimmed();
}

} // namespace

VoiceShortcutHandler::VoiceShortcutHandler(QDateTime now)
    : m_now(std::move(now))
{
}

// The first command that fits wins. The mixed-language phrase is looked for anywhere in the
// message, the others only at its start, so "remind me to сохрани в life" is still a reminder.
std::optional<SelfAction> VoiceShortcutHandler::parseLocal(const QString &message) const
{
    const QString text = message.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString lowered = text.toLower();
    if (lowered.startsWith(QLatin1String("remind me")))
        return parseReminder(text);
    if (lowered.startsWith(QLatin1String("send email")))
        return parseEmail(text);
    if (lowered.startsWith(QLatin1String("save to mind")))
        return parseMindSave(text);
    if (lowered.startsWith(QLatin1String("save to life")) || lowered.startsWith(QLatin1String("save to self life"))
        || lowered.contains(QStringLiteral("сохрани в life")))
        return parseLifeSave(text);
    if (lowered.startsWith(QLatin1String("schedule")))
        return parseSchedule(text);
    return std::nullopt;
}

// "call mom tomorrow at 9am" loses "tomorrow", "at" and "9am" in turn and ends as "call mom". Only
// the ends are trimmed: gaps inside the text keep their extra spaces.
QString VoiceShortcutHandler::stripTimeWords(const QString &text)
{
    static const char *const words[] = {"tomorrow", "today", "at", "on", "for", "9am", "9 am", "morning", "afternoon"};
    QString stripped = text;
    for (const char *word : words)
        stripped.replace(QLatin1String(word), QStringLiteral(" "), Qt::CaseInsensitive);
    return stripped.trimmed();
}

std::pair<std::optional<QDateTime>, QString> VoiceShortcutHandler::extractDate(const QString &text) const
{
    // "tomorrow" is tested before the parser is asked, so a text that holds it gets 9:00 or 10:00
    // local time whatever else it names.
    const QString lowered = text.toLower();
    if (lowered.contains(QLatin1String("tomorrow"))) {
        const int hour = lowered.contains(QLatin1Char('9')) ? 9 : 10;
        const QDateTime local = m_now.toLocalTime();
        return {QDateTime(local.date().addDays(1), QTime(hour, 0)), stripTimeWords(text)};
    }
    // Linux has no date detector of its own: the reminder parser reads the date.
    if (const std::optional<ReminderDraft> draft = ReminderNLParser().parse(text, m_now))
        return {draft->date, stripTimeWords(text)};
    return {std::nullopt, text};
}

std::optional<SelfAction> VoiceShortcutHandler::parseReminder(const QString &text) const
{
    QString body = text;
    // The longer opener comes first, or "remind me to call mom" would keep its "to" in the body. A
    // bare "remind me" has no trailing space, fits neither, and stays the body as a whole.
    for (const QLatin1String opener : {QLatin1String("remind me to "), QLatin1String("remind me ")}) {
        const qsizetype at = text.indexOf(opener, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            body = text.mid(at + opener.size());
            break;
        }
    }
    auto [date, title] = extractDate(body);
    // A body of time words alone is stripped to nothing: "remind me tomorrow" keeps "tomorrow" as
    // its title.
    if (title.isEmpty())
        title = body;
    SelfAction made = action("remind_me", "bell.fill", label(u"self.companion.remindLabel", title));
    // Without a date the reminder falls on the next day at the present time.
    made.at = Dates::toIso8601(date.value_or(m_now.addDays(1)));
    made.text = title;
    return made;
}

std::optional<SelfAction> VoiceShortcutHandler::parseSchedule(const QString &text) const
{
    // The title is matched lazily, so it ends at the first "at", "on" or "for" that has text after
    // it: "schedule a meeting with Ann on Friday" gives "meeting with Ann" and "Friday". Without
    // such a word the whole rest is the title and the date part is empty.
    const auto match = firstMatch(text, QStringLiteral("(?i)schedule(?: a)?\\s+(.+?)(?:\\s+(?:at|on|for)\\s+(.+))?$"));
    if (!match || match->capturedStart(1) < 0)
        return std::nullopt;
    const QString title = groupText(*match, 1);
    const QString when = groupText(*match, 2);
    const std::optional<QDateTime> date = extractDate(when).first;
    SelfAction made = action("schedule", "calendar.badge.plus", label(u"self.companion.scheduleLabel", title));
    // The fallback is 7200 seconds ahead: asked at 10:00, the event is put at 12:00.
    made.at = Dates::toIso8601(date.value_or(m_now.addSecs(kEventOffsetSeconds)));
    made.text = title;
    return made;
}

std::optional<SelfAction> VoiceShortcutHandler::parseEmail(const QString &text) const
{
    const auto match = firstMatch(
        text, QStringLiteral("(?i)send email(?: to)?\\s+([^,\\n]+?)(?:\\s+(?:saying|with|that)\\s+(.+))?$"));
    if (!match || match->capturedStart(1) < 0)
        return std::nullopt;
    const QString recipient = groupText(*match, 1);
    SelfAction made = action("send_email", "envelope.fill", label(u"self.companion.emailLabel", recipient));
    made.to = recipient;
    made.text = groupText(*match, 2);
    return made;
}

std::optional<SelfAction> VoiceShortcutHandler::parseMindSave(const QString &text) const
{
    const auto match = firstMatch(text, QStringLiteral("(?i)save to mind(?: notebook)?\\s+(.+)$"));
    if (!match || match->capturedStart(1) < 0)
        return std::nullopt;
    const QString notebook = groupText(*match, 1);
    SelfAction made = action("save_to_mind", "brain.head.profile", label(u"self.companion.mindLabel", notebook));
    made.notebook = notebook;
    // The action carries the whole message, command included; only the notebook is cut out of it.
    made.text = text;
    return made;
}

std::optional<SelfAction> VoiceShortcutHandler::parseLifeSave(const QString &text) const
{
    const auto match = firstMatch(text, QStringLiteral("(?i)(?:save to (?:self )?life|сохрани в life)(?:\\s+(.+))?$"));
    if (!match)
        return std::nullopt;
    QString content = groupText(*match, 1);
    // The content is optional here, unlike the other commands' first group: a bare "save to life"
    // saves the message itself.
    if (content.isEmpty())
        content = text;
    SelfAction made = action("save_to_life", "heart.text.square", label(u"self.life.saveLabel", std::nullopt));
    made.text = content;
    return made;
}

} // namespace murmela
