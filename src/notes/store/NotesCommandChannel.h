#pragma once

// The notes window's command channel: in-process notifications of the default notification centre
// that the Notes menu, the command palette and the note editor post, and that the notes window and
// its note editor act on.
namespace murmela::NotesCommandChannel {

inline constexpr const char *kNew = "murmela.notes.command.new";
inline constexpr const char *kSearch = "murmela.notes.command.search";
inline constexpr const char *kInspector = "murmela.notes.command.inspector";
inline constexpr const char *kPalette = "murmela.notes.command.palette";
inline constexpr const char *kFocusMode = "murmela.notes.command.focusMode";
// Its object "reminder" clears the editor's new reminder; any other object, or none, opens find
// and replace.
inline constexpr const char *kFindReplace = "murmela.notes.command.findReplace";
// Its object is the voice slot's number, 1 to 8.
inline constexpr const char *kVoiceSlot = "murmela.notes.command.voiceSlot";

} // namespace murmela::NotesCommandChannel
