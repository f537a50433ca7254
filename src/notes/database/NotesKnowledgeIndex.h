#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace murmela {

// The links a note's body makes to other notes: by title ("[[Title]]") and by id (the
// application link "murmela://notes/" and the id).
class NotesKnowledgeIndex final
{
public:
    // One link; exactly one of the two is set.
    struct Link
    {
        std::optional<QString> targetID;
        std::optional<QString> targetTitle;

        bool operator==(const Link &) const = default;
    };

    // The title links in text order (each title trimmed; empty ones dropped), then the id links
    // in text order. Never fails.
    static QList<Link> links(const QString &body);
};

} // namespace murmela
