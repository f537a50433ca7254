#pragma once

#include <functional>

#include <QString>

class QMenu;

namespace murmela {

// The quick actions of a source or a highlight, as three items of a context menu: summarise,
// translate and explain simply. Each runs on the service; `onStatus`, when given, gets the text
// to show once it ended.
namespace MindSourceActionsButtons {

void addTo(
    QMenu *menu, QString notebookID, QString targetType, QString targetID, std::function<void(QString)> onStatus = {});

} // namespace MindSourceActionsButtons

} // namespace murmela
