#pragma once

#include <optional>

#include <QList>
#include <QPair>
#include <QString>

#include "notes/services/NotesFileDialogs.h"

namespace murmela::test {

// File panels that answer what the test set: a save path and a zip to open, none for a cancel.
// Records what each panel was asked.
class FakeNotesFileDialogs final : public NotesFileDialogs
{
public:
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    // (suggested name, filter) of every save panel, in order.
    QList<QPair<QString, QString>> saveRequests;
    int openRequests = 0;

    std::optional<QString> askSavePath(const QString &suggestedName, const QString &filter) override
    {
        saveRequests.append({suggestedName, filter});
        return savePath;
    }

    std::optional<QString> askOpenZip() override
    {
        ++openRequests;
        return openPath;
    }
};

} // namespace murmela::test
