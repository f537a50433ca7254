#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace murmela {

// What the file chooser gave: the chosen files, or why it could not give any.
struct MindFilePick
{
    QStringList files;
    std::optional<QString> error;
};

// A file of a batch that did not arrive, listed until the user retries or dismisses it.
struct MindUploadFailure
{
    QString notebookID;
    QString path;
    QString name;
    QString reason;

    bool operator==(const MindUploadFailure &) const = default;
};

} // namespace murmela
