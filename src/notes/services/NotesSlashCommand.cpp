/*
 * Turns a slash command into its Markdown prefix along two paths: expandIfNeeded() recognises a
 * command typed at the end of the text, appending() adds one chosen from the menu. Both take the
 * replacement from expansion(), so typed and chosen commands give the same Markdown. The functions
 * keep no state and return new strings.
 */
#include "notes/services/NotesSlashCommand.h"

namespace murmela::NotesSlashCommands {

namespace {

// Besides the raw values, UTF-8 in lower case. None is a prefix of another, so each expands as
// its last letter is typed.
constexpr auto kAliases = rawValues<NotesSlashCommand>({{NotesSlashCommand::bullet, "список"},
    {NotesSlashCommand::checklist, "задача"}, {NotesSlashCommand::checklist, "task"},
    {NotesSlashCommand::checklist, "todo"}, {NotesSlashCommand::quote, "цитата"}, {NotesSlashCommand::divider, "line"},
    {NotesSlashCommand::divider, "разделитель"}});

} // namespace

QList<NotesSlashCommand> allCases()
{
    const auto all = NotesSlashCommandRawValues.all();
    return QList<NotesSlashCommand>(all.begin(), all.end());
}

QString labelKey(NotesSlashCommand command)
{
    return QStringLiteral("notes.slash.") + toRaw(command);
}

QString expansion(NotesSlashCommand command)
{
    switch (command) {
    case NotesSlashCommand::h1:
        return QStringLiteral("# ");
    case NotesSlashCommand::h2:
        return QStringLiteral("## ");
    case NotesSlashCommand::h3:
        return QStringLiteral("### ");
    case NotesSlashCommand::bullet:
        return QStringLiteral("- ");
    case NotesSlashCommand::numbered:
        return QStringLiteral("1. ");
    case NotesSlashCommand::checklist:
        return QStringLiteral("- [ ] ");
    case NotesSlashCommand::quote:
        return QStringLiteral("> ");
    case NotesSlashCommand::divider:
        // The divider is the one complete line here, so its text ends in a line feed and typing
        // goes on below it.
        break;
    }
    return QStringLiteral("---\n");
}

std::optional<NotesSlashCommand> forAlias(const QString &alias)
{
    // QString::toLower is locale-independent and lower-cases Cyrillic as well.
    const QString lower = alias.toLower();
    // Raw values are tried first; the alias table is asked only when none fits.
    if (const std::optional<NotesSlashCommand> command = fromRaw<NotesSlashCommand>(lower))
        return command;
    return kAliases.value(QStringView(lower));
}

std::optional<QString> expandIfNeeded(const QString &text)
{
    // Without a line feed lastIndexOf() gives -1, so the line starts at 0.
    const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
    const qsizetype slash = text.lastIndexOf(u'/');
    // Also catches text without a slash (-1) and a slash with no word after it yet.
    if (slash < lineStart || slash == text.size() - 1)
        return std::nullopt;
    if (slash > lineStart && !text.at(slash - 1).isSpace())
        return std::nullopt;
    const std::optional<NotesSlashCommand> command = forAlias(text.mid(slash + 1));
    if (!command)
        return std::nullopt;
    return text.left(slash) + expansion(*command);
}

QString appending(NotesSlashCommand command, const QString &body)
{
    return body.isEmpty() ? expansion(command) : body + u'\n' + expansion(command);
}

} // namespace murmela::NotesSlashCommands
