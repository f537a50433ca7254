/*
 * Turns a slash word at the end of a text into the Markdown it stands for. expandIfNeeded cuts out
 * the word after the last slash, forAlias looks it up in the command table and then in the alias
 * table, and the command's expansion replaces slash and word. The functions share two constant
 * tables and no changing state.
 */
#include "notes/NotesSlashCommand.h"

namespace murmela::NotesSlashCommands {

namespace {

struct CommandRow
{
    NotesSlashCommand command;
    const char *raw;
    const char *expansion;
};

// The order here is the order allCases() answers, and the first row is rowOf's fallback. Both
// strings are read as Latin-1, unlike the aliases, which are read as UTF-8.
constexpr CommandRow kRows[] = {
    {NotesSlashCommand::h1, "h1", "# "},
    {NotesSlashCommand::h2, "h2", "## "},
    {NotesSlashCommand::h3, "h3", "### "},
    {NotesSlashCommand::bullet, "bullet", "- "},
    {NotesSlashCommand::numbered, "numbered", "1. "},
    {NotesSlashCommand::checklist, "checklist", "- [ ] "},
    {NotesSlashCommand::quote, "quote", "> "},
    {NotesSlashCommand::divider, "divider", "---\n"},
};

struct AliasRow
{
    const char *alias; // UTF-8, lower case
    NotesSlashCommand command;
};

// Besides the raw values. None is a prefix of another, so each expands as its last letter is typed.
constexpr AliasRow kAliases[] = {
    {"список", NotesSlashCommand::bullet},
    {"задача", NotesSlashCommand::checklist},
    {"task", NotesSlashCommand::checklist},
    {"todo", NotesSlashCommand::checklist},
    {"цитата", NotesSlashCommand::quote},
    {"line", NotesSlashCommand::divider},
    {"разделитель", NotesSlashCommand::divider},
};

// A command without a row here would get the first one and so act as h1.
const CommandRow &rowOf(NotesSlashCommand command)
{
    for (const CommandRow &row : kRows) {
        if (row.command == command)
            return row;
    }
    return kRows[0];
}

} // namespace

QList<NotesSlashCommand> allCases()
{
    QList<NotesSlashCommand> cases;
    for (const CommandRow &row : kRows)
        cases.append(row.command);
    return cases;
}

QString rawValue(NotesSlashCommand command)
{
    return QString::fromLatin1(rowOf(command).raw);
}

std::optional<NotesSlashCommand> fromRawValue(const QString &raw)
{
    for (const CommandRow &row : kRows) {
        if (raw == QLatin1String(row.raw))
            return row.command;
    }
    return std::nullopt;
}

QString labelKey(NotesSlashCommand command)
{
    return QStringLiteral("notes.slash.") + rawValue(command);
}

QString expansion(NotesSlashCommand command)
{
    return QString::fromLatin1(rowOf(command).expansion);
}

std::optional<NotesSlashCommand> forAlias(const QString &alias)
{
    // QString::toLower is locale-independent and lower-cases Cyrillic as well.
    const QString lower = alias.toLower();
    if (const std::optional<NotesSlashCommand> command = fromRawValue(lower))
        return command;
    for (const AliasRow &row : kAliases) {
        if (lower == QString::fromUtf8(row.alias))
            return row.command;
    }
    return std::nullopt;
}

std::optional<QString> expandIfNeeded(const QString &text)
{
    // Without a newline lastIndexOf gives -1, so the line starts at 0.
    const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
    const qsizetype slash = text.lastIndexOf(u'/');
    // A missing slash is -1 and so lies before any line start, which covers empty text too; a
    // slash in last place has no word after it yet.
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
