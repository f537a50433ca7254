/*
 * Numbers each change and restarts a single-shot timer; when it fires, run takes the number and a
 * copy of the fields through two awaits, first the session, then the completion. Requests may
 * overlap, and comparing with m_latest decides whose outcome is stored.
 */
#include "self/actions/CoPilotController.h"

#include <QPointer>

#include "base/Coro.h"
#include "self/client/SelfClient.h"

namespace murmela {

CoPilotController::CoPilotController(SessionProvider session, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &CoPilotController::onDebounced);
}

void CoPilotController::scheduleUpdate(QString to, QString subject, QString userInput, QString existingDraft)
{
    // A change supersedes whatever is under way: its answer is dropped by number.
    ++m_latest;
    m_pending = {std::move(to), std::move(subject), std::move(userInput), std::move(existingDraft)};
    m_debounce.start();
}

void CoPilotController::onDebounced()
{
    detach(run(m_latest, m_pending), QStringLiteral("Self co-pilot"));
}

QCoro::Task<void> CoPilotController::run(quint64 number, Pending pending)
{
    // The controller may be destroyed while this is suspended, so the guard is checked after each
    // await before a member is touched.
    QPointer guard(this);
    auto asking = m_session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard)
        co_return;
    std::optional<QString> answer;
    if (session && number == m_latest) {
        try {
            auto completing = SelfClient::coPilotComplete(session->baseURL, session->token, pending.to, pending.subject,
                pending.userInput, pending.existingDraft);
            answer = co_await completing;
        } catch (const std::exception &) {
        }
        if (!guard)
            co_return;
    }
    if (number == m_latest) {
        // A missing session and an exception both leave `answer` empty and count as a failure.
        m_failed = !answer;
        if (answer)
            m_draft = *answer;
        Q_EMIT draftChanged();
    }
    Q_EMIT requestEnded();
}

} // namespace murmela
