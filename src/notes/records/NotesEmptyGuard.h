#pragma once

#include <QString>
#include <QStringView>

#include "notes/records/NoteChecklistItem.h"

// The rule that decides whether a note is blank and goes to the trash instead of being kept.
namespace murmela::NotesEmptyGuard {

// True when nothing but white space and line breaks is left at both ends: the text is empty or
// made only of Unicode space separators, U+2028, U+2029, the controls U+0009 to U+000D and U+0085.
bool isBlank(QStringView text);
// The text without the blank characters at both of its ends: the one trim of the notes texts.
QString trimmed(QStringView text);

// True when the title, the body and every checklist line's text are blank. Knows nothing of the
// note's blocks: the caller keeps a note whose blocks hold more than text
// (NotesBlocksCodec::holdsMoreThanText) whatever this says.
bool isEmpty(const QString &title, const QString &body, const NoteChecklist &checklist);

} // namespace murmela::NotesEmptyGuard
