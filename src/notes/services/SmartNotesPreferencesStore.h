#pragma once

#include <QString>

#include "base/RawValues.h"
#include "base/UserDefaults.h"

namespace murmela {

// The kind of note the user mostly takes; sent to the service as the note-type hint. `auto`
// leaves the type to the service.
enum class NotesDefaultType { auto_, personal, business, meeting, analytics, financial, project, idea };

MURMELA_RAW_VALUES(NotesDefaultType, {NotesDefaultType::auto_, "auto"}, {NotesDefaultType::personal, "personal"},
    {NotesDefaultType::business, "business"}, {NotesDefaultType::meeting, "meeting"},
    {NotesDefaultType::analytics, "analytics"}, {NotesDefaultType::financial, "financial"},
    {NotesDefaultType::project, "project"}, {NotesDefaultType::idea, "idea"})

// The localisation key of a type's name: "settings.smartNotes.noteType." and its raw value.
QString titleKey(NotesDefaultType type);

// What happens to the folder and tags proposed for a freshly captured note.
enum class NotesAutoFolderMode { off, suggest, autoCreate, autoCreateConfirm };

MURMELA_RAW_VALUES(NotesAutoFolderMode, {NotesAutoFolderMode::off, "off"}, {NotesAutoFolderMode::suggest, "suggest"},
    {NotesAutoFolderMode::autoCreate, "auto_create"}, {NotesAutoFolderMode::autoCreateConfirm, "auto_create_confirm"})

// True for the modes whose proposal waits for the user's confirmation in the editor.
bool shouldSuggest(NotesAutoFolderMode mode);

// The two smart-notes preferences, read from and written to the user defaults on every call
// (nothing is cached); an unset or unknown stored text reads as the default.
namespace SmartNotesPreferencesStore {

inline constexpr const char *defaultTypeKey = "murmela.notes_default_type";
inline constexpr const char *autoFolderKey = "murmela.notes_auto_folder";

NotesDefaultType defaultType(const UserDefaults &defaults = UserDefaults::shared());
void setDefaultType(NotesDefaultType type, UserDefaults &defaults = UserDefaults::shared());

NotesAutoFolderMode autoFolder(const UserDefaults &defaults = UserDefaults::shared());
void setAutoFolder(NotesAutoFolderMode mode, UserDefaults &defaults = UserDefaults::shared());

} // namespace SmartNotesPreferencesStore

} // namespace murmela
