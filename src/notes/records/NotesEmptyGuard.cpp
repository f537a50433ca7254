#include "notes/records/NotesEmptyGuard.h"

#include <algorithm>

namespace murmela::NotesEmptyGuard {

namespace {

bool isBlankCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x09 && u <= 0x0D) || u == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isBlank(QStringView text)
{
    // Every blank character is in the basic plane, so a surrogate half is never blank.
    return std::all_of(text.begin(), text.end(), isBlankCharacter);
}

QString trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankCharacter(text[start]))
        ++start;
    while (end > start && isBlankCharacter(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

bool isEmpty(const QString &title, const QString &body, const NoteChecklist &checklist)
{
    if (!isBlank(title) || !isBlank(body))
        return false;
    // A line that did not read holds what it holds: never blank.
    return std::all_of(checklist.begin(), checklist.end(),
        [](const NoteChecklistItem &item) { return !item.unread && isBlank(item.text); });
}

} // namespace murmela::NotesEmptyGuard
