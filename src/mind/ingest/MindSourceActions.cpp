/*
 * Sends one action to the service and reduces the outcome to a text for the user. A missing
 * account and a failed request give the same error text.
 */
#include "mind/ingest/MindSourceActions.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"

namespace murmela::MindSourceActions {

QString wireName(Action action)
{
    switch (action) {
    case Action::summarize:
        return QStringLiteral("summarize");
    case Action::translate:
        return QStringLiteral("translate");
    case Action::eli5:
        // Leaves the switch for the final return, so each path returns a name and no default case
        // hides a newly added action from compiler warnings.
        break;
    }
    return QStringLiteral("eli5");
}

QCoro::Task<QString> run(QString notebookID, QString targetType, QString targetID, Action action)
{
    const QString failed = AppLanguageStore::shared().t(u"mind.sourceActions.error");
    QCoro::Task<std::optional<MindHostSession>> asking = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(asking);
    if (!session)
        co_return failed;
    MindClient::SourceActionRunBody body {targetType, targetID, wireName(action), std::nullopt};
    try {
        QCoro::Task<MindClient::SourceActionResult> running
            = MindClient::runSourceAction(session->baseURL, session->token, notebookID, std::move(body));
        // The result itself is dropped; finishing without an exception is what counts as done.
        co_await std::move(running);
    } catch (const std::exception &) {
        co_return failed;
    }
    co_return AppLanguageStore::shared().t(u"mind.sourceActions.done");
}

} // namespace murmela::MindSourceActions
