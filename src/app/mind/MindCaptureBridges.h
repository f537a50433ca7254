#pragma once

#include <functional>
#include <memory>

#include <QString>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardStore.h"

namespace murmela {

class ClipboardMindNotebooks;
class MindRouting;

// The clipboard's and the notes window's roads into Mind: both hand their text to the capture
// pipeline, which saves it at once or keeps it in the Mind outbox, and say what it answered.
namespace MindCaptureBridges {

// Saves `text` into `notebookID` through the capture pipeline; what it answered, with its notice
// of a capture kept.
QCoro::Task<ClipboardMindResult> saveClipboardText(QString notebookID, QString text);

// The account's notebooks for the clipboard's picker, listed by the service.
ClipboardMindNotebooks &clipboardNotebooks();

// The notes editor's routing: the service's notebook suggestions for a note, while the user's
// routing mode allows them, and the note filed into the suggested notebook on Send.
std::unique_ptr<MindRouting> notesRouting();

} // namespace MindCaptureBridges

} // namespace murmela
