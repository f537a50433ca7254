#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "base/RawValues.h"

namespace murmela {

// A command word typed after a slash at the end of a note body, turned into a Markdown line
// prefix. In the order of the editor's menu.
enum class NotesSlashCommand { h1, h2, h3, bullet, numbered, checklist, quote, divider };
MURMELA_RAW_VALUES(NotesSlashCommand, {NotesSlashCommand::h1, "h1"}, {NotesSlashCommand::h2, "h2"},
    {NotesSlashCommand::h3, "h3"}, {NotesSlashCommand::bullet, "bullet"}, {NotesSlashCommand::numbered, "numbered"},
    {NotesSlashCommand::checklist, "checklist"}, {NotesSlashCommand::quote, "quote"},
    {NotesSlashCommand::divider, "divider"})

namespace NotesSlashCommands {

// In table order; toRaw/fromRaw take only the eight raw values.
QList<NotesSlashCommand> allCases();
// "notes.slash." and the raw value: the key of the command's name.
QString labelKey(NotesSlashCommand command);
// The text that replaces the command: "# ", "- [ ] ", ... ; the divider ends in a line feed.
QString expansion(NotesSlashCommand command);
// The command an alias (raw value, English or Russian word) names, without regard to case.
std::optional<NotesSlashCommand> forAlias(const QString &alias);

// `text` with the command at its very end expanded: the slash must begin the line or follow
// white space, so "client/task" stays a path. None when the text does not end in a command.
std::optional<QString> expandIfNeeded(const QString &text);
// `body` with the command's expansion appended, after a line feed when the body is not empty:
// the editor's menu.
QString appending(NotesSlashCommand command, const QString &body);

} // namespace NotesSlashCommands

} // namespace murmela
