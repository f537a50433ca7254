#pragma once

#include <optional>

#include <QString>

#include "base/RawValues.h"
#include "mind/capture/MindCaptureRequest.h"
#include "self/delivery/SelfCaptureRequest.h"

namespace murmela {

// Where a note capture came from; carried for the callers, the pipeline does not read it.
enum class NotesCaptureSource { menuBar, hotkey, deepLink, siri, inApp, dictationHUD };
MURMELA_RAW_VALUES(NotesCaptureSource, {NotesCaptureSource::menuBar, "menuBar"}, {NotesCaptureSource::hotkey, "hotkey"},
    {NotesCaptureSource::deepLink, "deepLink"}, {NotesCaptureSource::siri, "siri"},
    {NotesCaptureSource::inApp, "inApp"}, {NotesCaptureSource::dictationHUD, "dictationHUD"})

enum class NotesCaptureAction { openNotes, recordVoice, saveText, appendToLast };
MURMELA_RAW_VALUES(NotesCaptureAction, {NotesCaptureAction::openNotes, "openNotes"},
    {NotesCaptureAction::recordVoice, "recordVoice"}, {NotesCaptureAction::saveText, "saveText"},
    {NotesCaptureAction::appendToLast, "appendToLast"})

// What a link, a menu or another feature asks of the notes capture pipeline. `text` is read by
// saveText and appendToLast, `folderID` by recordVoice and saveText, `noteID` by openNotes.
struct NotesCaptureRequest
{
    NotesCaptureSource source = NotesCaptureSource::inApp;
    NotesCaptureAction action = NotesCaptureAction::openNotes;
    std::optional<QString> text;
    std::optional<QString> folderID;
    std::optional<QString> noteID;

    bool operator==(const NotesCaptureRequest &) const = default;
};

} // namespace murmela
