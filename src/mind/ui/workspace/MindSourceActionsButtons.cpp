/*
 * Appends three actions to a given menu; triggering one starts a detached coroutine that awaits
 * the answer and passes its text to the callback.
 */
#include "mind/ui/workspace/MindSourceActionsButtons.h"

#include <QMenu>

#include "base/Coro.h"
#include "mind/ingest/MindSourceActions.h"
#include "mind/ui/MindPanePieces.h"

namespace murmela::MindSourceActionsButtons {

void addTo(QMenu *menu, QString notebookID, QString targetType, QString targetID, std::function<void(QString)> onStatus)
{
    using Action = MindSourceActions::Action;
    const struct
    {
        QStringView key;
        const char *name;
        Action action;
    } items[] = {{u"mind.sourceActions.summarize", "mind-action-summarize", Action::summarize},
        {u"mind.sourceActions.translate", "mind-action-translate", Action::translate},
        {u"mind.sourceActions.eli5", "mind-action-eli5", Action::eli5}};
    for (const auto &item : items) {
        QAction *entry = menu->addAction(mindText(item.key));
        entry->setObjectName(QString::fromLatin1(item.name));
        // The menu is the connection's context, so the handlers go with it. They hold copies of
        // the arguments, as addTo has long returned when one runs.
        QObject::connect(
            entry, &QAction::triggered, menu, [notebookID, targetType, targetID, onStatus, action = item.action] {
                // The lambda captures nothing on purpose: a coroutine keeps its parameters in its
                // own frame, while captures belong to the lambda object, which is gone once the
                // click handler returns.
                auto running = [](QString notebook, QString type, QString target, Action what,
                                   std::function<void(QString)> report) -> QCoro::Task<void> {
                    QCoro::Task<QString> asking = MindSourceActions::run(notebook, type, target, what);
                    const QString text = co_await std::move(asking);
                    // The menu may be gone by now, so the callback must not count on it.
                    if (report)
                        report(text);
                };
                detach(
                    running(notebookID, targetType, targetID, action, onStatus), QStringLiteral("Mind quick action"));
            });
    }
}

} // namespace murmela::MindSourceActionsButtons
