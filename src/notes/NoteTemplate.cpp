/*
 * Keeps the note templates in one table, kRows, which gives their order, raw names, title keys and
 * starting headings. applying() works on a copy of the note and takes the title from a switch of
 * its own, so a new template needs both a row in the table and a case there.
 */
#include "notes/NoteTemplate.h"

#include <QStringList>

namespace murmela::NoteTemplates {

namespace {

struct TemplateRow
{
    NoteTemplate noteTemplate;
    const char *raw;
    const char *headings;
};

// Headings separated by "|"; the fixed texts are the same in every language.
constexpr TemplateRow kRows[] = {
    {NoteTemplate::blank, "blank", ""},
    {NoteTemplate::daily, "daily", "## Highlights|## Notes|## Next"},
    {NoteTemplate::meeting, "meeting", "## Attendees|## Agenda|## Decisions|## Action items"},
    {NoteTemplate::project, "project", "## Outcome|## Context|## Milestones|## Risks|## Next action"},
    {NoteTemplate::idea, "idea", "## Spark|## Why now|## Next experiment"},
};

const TemplateRow &rowOf(NoteTemplate noteTemplate)
{
    for (const TemplateRow &row : kRows) {
        if (row.noteTemplate == noteTemplate)
            return row;
    }
    // A value without a row counts as blank, so the blank row has to stay first.
    return kRows[0];
}

} // namespace

QList<NoteTemplate> allCases()
{
    QList<NoteTemplate> cases;
    for (const TemplateRow &row : kRows)
        cases.append(row.noteTemplate);
    return cases;
}

QString rawValue(NoteTemplate noteTemplate)
{
    return QString::fromLatin1(rowOf(noteTemplate).raw);
}

std::optional<NoteTemplate> fromRawValue(const QString &raw)
{
    for (const TemplateRow &row : kRows) {
        if (raw == QLatin1String(row.raw))
            return row.noteTemplate;
    }
    return std::nullopt;
}

QString titleKey(NoteTemplate noteTemplate)
{
    return QStringLiteral("notes.template.") + rawValue(noteTemplate);
}

NoteItem applying(NoteTemplate noteTemplate, const NoteItem &note, const QDateTime &date, const QLocale &locale)
{
    NoteItem applied = note;
    // The day is that of the local time zone: 23:30 UTC on 1 May gives 2 May at UTC+2.
    const QString dateText = locale.toString(date.toLocalTime().date(), QLocale::LongFormat);
    switch (noteTemplate) {
    case NoteTemplate::blank:
        // Returns before the body is set below; the blank row has no headings, so that line would
        // empty the body.
        return applied;
    case NoteTemplate::daily:
        applied.title = dateText;
        break;
    case NoteTemplate::meeting:
        applied.title = QStringLiteral("Meeting — ") + dateText;
        break;
    case NoteTemplate::project:
        applied.title = QStringLiteral("Project");
        break;
    case NoteTemplate::idea:
        applied.title = QStringLiteral("Idea");
        break;
    }
    // Replaces the body the note had; the headings end up with a blank line between them.
    applied.body = QString::fromUtf8(rowOf(noteTemplate).headings).split(u'|').join(QStringLiteral("\n\n"));
    return applied;
}

} // namespace murmela::NoteTemplates
