#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "mind/style/MindReadingStyle.h"

namespace murmela {

// What the style gallery asks of the environment's synced layout: the favourite styles, whether
// styles are chosen per notebook, and recording a notebook's style. The environment preferences
// install their own; until then favourites live for the session and the scope is global.
struct MindStyleFavorites
{
    std::function<QList<MindReadingStyleId>()> favorites;
    std::function<void(MindReadingStyleId)> toggleFavorite;
    std::function<bool()> notebookScope;
    std::function<void(const QString &notebookId, MindReadingStyleId)> setNotebookStyle;

    // Missing functions keep to the session's own.
    static void install(MindStyleFavorites hooks);
    static const MindStyleFavorites &current();

    // Favourites first in the order they were added, then the others in catalogue order.
    static QList<MindReadingStyleId> ordered(const QList<MindReadingStyleId> &favorites);
};

} // namespace murmela
