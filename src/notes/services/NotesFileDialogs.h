#pragma once

#include <optional>

#include <QString>

namespace murmela {

// The file panels the notes exports and the vault import ask the user with. Modal; the app hands
// in the desktop's panels, tests a scripted fake.
class NotesFileDialogs
{
public:
    virtual ~NotesFileDialogs() = default;

    // The file to save to, the panel opened on `suggestedName` and restricted by `filter` (a name
    // filter such as "Markdown (*.md)"); none when the user cancels.
    virtual std::optional<QString> askSavePath(const QString &suggestedName, const QString &filter) = 0;
    // One existing zip archive to open (no folders); none when the user cancels.
    virtual std::optional<QString> askOpenZip() = 0;
};

} // namespace murmela
