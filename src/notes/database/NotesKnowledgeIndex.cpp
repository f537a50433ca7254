/*
 * Collects a note body's links in two regular-expression passes into one list, so a target linked
 * twice appears twice and callers must drop repeats.
 */
#include "notes/database/NotesKnowledgeIndex.h"

#include <QRegularExpression>

namespace murmela {

QList<NotesKnowledgeIndex::Link> NotesKnowledgeIndex::links(const QString &body)
{
    // A "]" or a line break cannot be part of a title, so "[[a]b]]" gives no link.
    static const QRegularExpression titleLink(QStringLiteral("\\[\\[([^\\]\\n]+)\\]\\]"));
    static const QRegularExpression idLink(QStringLiteral("murmela://notes/([A-Za-z0-9-]+)"));
    QList<Link> found;
    for (auto it = titleLink.globalMatch(body); it.hasNext();) {
        const QString title = it.next().captured(1).trimmed();
        if (!title.isEmpty())
            found.append(Link {std::nullopt, title});
    }
    for (auto it = idLink.globalMatch(body); it.hasNext();)
        found.append(Link {it.next().captured(1), std::nullopt});
    return found;
}

} // namespace murmela
