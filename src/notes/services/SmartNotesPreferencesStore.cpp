/*
 * Stores two smart-notes preferences as raw text in the user defaults the caller passes, and maps
 * that text back to enum values on reading.
 */
#include "notes/services/SmartNotesPreferencesStore.h"

namespace murmela {

QString titleKey(NotesDefaultType type)
{
    return QStringLiteral("settings.smartNotes.noteType.") + toRaw(type);
}

bool shouldSuggest(NotesAutoFolderMode mode)
{
    // Both off and autoCreate answer false, so a false result alone does not mean that the feature
    // is off.
    return mode == NotesAutoFolderMode::suggest || mode == NotesAutoFolderMode::autoCreateConfirm;
}

namespace SmartNotesPreferencesStore {

NotesDefaultType defaultType(const UserDefaults &defaults)
{
    return fromRaw(defaults.stringValue(QLatin1String(defaultTypeKey)), NotesDefaultType::auto_);
}

void setDefaultType(NotesDefaultType type, UserDefaults &defaults)
{
    defaults.setValue(QLatin1String(defaultTypeKey), toRaw(type));
}

NotesAutoFolderMode autoFolder(const UserDefaults &defaults)
{
    // The fallback is suggest, so shouldSuggest is true for a user who never chose a mode.
    return fromRaw(defaults.stringValue(QLatin1String(autoFolderKey)), NotesAutoFolderMode::suggest);
}

void setAutoFolder(NotesAutoFolderMode mode, UserDefaults &defaults)
{
    defaults.setValue(QLatin1String(autoFolderKey), toRaw(mode));
}

} // namespace SmartNotesPreferencesStore

} // namespace murmela
