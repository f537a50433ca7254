#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include "base/RawValues.h"
#include "notes/records/NoteItem.h"

namespace murmela {

// The templates the inspector offers, in its order: a fixed title and a skeleton of headings.
enum class NoteTemplate { blank, daily, meeting, project, idea };
MURMELA_RAW_VALUES(NoteTemplate, {NoteTemplate::blank, "blank"}, {NoteTemplate::daily, "daily"},
    {NoteTemplate::meeting, "meeting"}, {NoteTemplate::project, "project"}, {NoteTemplate::idea, "idea"})

namespace NoteTemplates {

// Every template in the inspector's order; toRaw/fromRaw give the raw values (case-sensitive).
QList<NoteTemplate> allCases();
// "notes.template." and the raw value: the key of the template's name.
QString titleKey(NoteTemplate noteTemplate);

// A copy of `note` with the template's title and body; `blank` leaves it as it is. The date of
// the daily and meeting titles is `date` in the long date style of `locale`, in local time.
NoteItem applying(
    NoteTemplate noteTemplate, const NoteItem &note, const QDateTime &date, const QLocale &locale = QLocale());

} // namespace NoteTemplates

} // namespace murmela
