#pragma once

#include <functional>
#include <memory>

#include <QString>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardStore.h"

namespace murmela {

class ClipboardMindNotebooks;
class MindRouting;
class NotesDatabase;

// The clipboard's and the notes window's roads into Mind: both hand their text to the capture
// pipeline, which saves it at once or keeps it in the Mind outbox, and say what it answered.
namespace MindCaptureBridges {

// Saves `text` into `notebookID` through the capture pipeline.
QCoro::Task<ClipboardMindOutcome> saveClipboardText(QString notebookID, QString text);

// The account's notebooks for the clipboard's picker, listed by the service.
ClipboardMindNotebooks &clipboardNotebooks();

// The notes editor's routing: a note sent into the proposed notebook goes through the capture
// pipeline as a text source; offers are not asked for here.
// `database` gives the notes database in use when a note is sent, or none.
std::unique_ptr<MindRouting> notesRouting(std::function<NotesDatabase *()> database);

} // namespace MindCaptureBridges

} // namespace murmela
