/*
 * Turns a template choice into a filled-in note and supplies the template list and name keys for
 * the interface. applying works on a copy of the note: it picks the title by template, then
 * expands the matching "|"-separated headings into the body, so the caller's note stays unchanged.
 */
#include "notes/services/NoteTemplate.h"

#include <QStringList>

namespace murmela::NoteTemplates {

namespace {

// Headings separated by "|"; the fixed texts are the same in every language.
const char *headingsOf(NoteTemplate noteTemplate)
{
    switch (noteTemplate) {
    case NoteTemplate::blank:
        break;
    case NoteTemplate::daily:
        return "## Highlights|## Notes|## Next";
    case NoteTemplate::meeting:
        return "## Attendees|## Agenda|## Decisions|## Action items";
    case NoteTemplate::project:
        return "## Outcome|## Context|## Milestones|## Risks|## Next action";
    case NoteTemplate::idea:
        return "## Spark|## Why now|## Next experiment";
    }
    return "";
}

} // namespace

QList<NoteTemplate> allCases()
{
    const auto all = NoteTemplateRawValues.all();
    return QList<NoteTemplate>(all.begin(), all.end());
}

QString titleKey(NoteTemplate noteTemplate)
{
    return QStringLiteral("notes.template.") + toRaw(noteTemplate);
}
NoteItem applying(NoteTemplate noteTemplate, const NoteItem &note, const QDateTime &date, const QLocale &locale)
{
    NoteItem applied = note;
    const QString dateText = locale.toString(date.toLocalTime().date(), QLocale::LongFormat);
    switch (noteTemplate) {
    case NoteTemplate::blank:
        // Returning here keeps both title and body; going on would replace the body with the empty
        // heading text.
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
    // The former body is replaced, not extended. "## Spark|## Why now|## Next experiment" becomes
    // three headings with an empty line between neighbours.
    applied.body = QString::fromLatin1(headingsOf(noteTemplate)).split(u'|').join(QStringLiteral("\n\n"));
    return applied;
}

} // namespace murmela::NoteTemplates
