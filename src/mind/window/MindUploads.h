#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace murmela {

// What the file chooser gave: the chosen files, or why it could not give any.
struct MindFilePick
{
    QStringList files;
    std::optional<QString> error;
};

} // namespace murmela
