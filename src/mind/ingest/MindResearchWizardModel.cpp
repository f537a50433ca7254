/*
 * Turns each wizard action into one service request and folds the reply into the model's state.
 * The run methods copy what they send, go through ask(), then store the result and call end(),
 * which clears busy and emits changed(). A failure goes from ask() to fail() instead.
 * loadSavedPlan() stays outside that frame, so it shows neither busy nor a message. The model can
 * be destroyed while a request is pending, so code after a co_await tests a QPointer before it
 * touches a member.
 */
#include "mind/ingest/MindResearchWizardModel.h"

#include <QPointer>

#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

// None for a plan without steps, which clears the active step rather than leaving the id of an
// earlier plan's step.
std::optional<QString> firstStepID(const MindClient::ResearchPlan &plan)
{
    if (plan.steps.isEmpty())
        return std::nullopt;
    return plan.steps.first().id;
}

QCoro::Task<std::optional<MindHostSession>> credentials()
{
    // The task is awaited from a named local, as elsewhere here, because g++ 12 destroys a
    // temporary inside co_await twice.
    QCoro::Task<std::optional<MindHostSession>> asking = mindHostSession();
    std::optional<MindHostSession> session = co_await std::move(asking);
    co_return session;
}

} // namespace

MindResearchWizardModel::MindResearchWizardModel(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

void MindResearchWizardModel::setGoal(const QString &goal)
{
    // An unchanged goal emits nothing, so a view that writes its text back on changed() does not
    // loop.
    if (goal == m_goal)
        return;
    m_goal = goal;
    Q_EMIT changed();
}

void MindResearchWizardModel::setSelected(const QString &url, bool on)
{
    // Keeps the selection a subset of the addresses in m_hits; runPlan() clears both together and
    // runSearch() rebuilds both.
    const bool listed = std::any_of(
        m_hits.cbegin(), m_hits.cend(), [&](const MindClient::ResearchHit &hit) { return hit.url == url; });
    if (!listed)
        return;
    if (on)
        m_selected.insert(url);
    else
        m_selected.remove(url);
    Q_EMIT changed();
}

void MindResearchWizardModel::begin()
{
    m_busy = true;
    // The message of an earlier failure goes away as soon as the next request starts.
    m_errorText.reset();
    Q_EMIT changed();
}

void MindResearchWizardModel::fail(const std::exception &error)
{
    // Set before end(), so the single changed() it emits shows the message and the idle state
    // together.
    m_errorText = mindFailureText(error, QStringLiteral("Mind research wizard"));
    end();
}

// Results are written before this call, since its changed() is what tells views about them.
void MindResearchWizardModel::end()
{
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> MindResearchWizardModel::appear()
{
    // Only an empty goal is filled in, so text already entered survives another appear().
    if (m_goal.isEmpty())
        setGoal(m_host.initialGoal);
    QCoro::Task<void> loading = loadSavedPlan();
    co_await std::move(loading);
}

QCoro::Task<void> MindResearchWizardModel::loadSavedPlan()
{
    if (m_plan)
        co_return;
    // Becomes null when the model is destroyed during either await below; the coroutine itself
    // still resumes.
    QPointer<MindResearchWizardModel> self(this);
    auto pendingCredentials = credentials();
    const std::optional<MindHostSession> session = co_await std::move(pendingCredentials);
    if (!self || !session)
        co_return;
    std::optional<MindClient::ResearchPlan> saved;
    try {
        QCoro::Task<std::optional<MindClient::ResearchPlan>> fetching
            = MindClient::fetchLastResearchPlan(session->baseURL, session->token, m_host.notebookID);
        saved = co_await std::move(fetching);
    } catch (const std::exception &) {
        // It only decorates the wizard: a failed load says nothing.
        co_return;
    }
    // A plan the user asked for meanwhile wins over the saved one.
    if (!self || !saved || m_plan)
        co_return;
    m_plan = std::move(saved);
    // Assigned directly rather than through setGoal(), so goal, plan and active step reach views
    // in one changed().
    if (m_goal.isEmpty())
        m_goal = m_plan->goal;
    m_activeStepID = firstStepID(*m_plan);
    Q_EMIT changed();
}

// On success the model is still busy when the reply is handed back: the caller must apply it and
// call end(). On failure fail() has already ended the operation, so a caller that gets none just
// returns. begin() comes after the account check, which is why a missing account leaves no trace.
template <typename Reply>
QCoro::Task<std::optional<Reply>> MindResearchWizardModel::ask(
    std::function<QCoro::Task<Reply>(MindHostSession)> request)
{
    QPointer<MindResearchWizardModel> self(this);
    auto pendingCredentials = credentials();
    const std::optional<MindHostSession> session = co_await std::move(pendingCredentials);
    if (!self || !session)
        co_return std::nullopt;
    begin();
    try {
        // Called inside the try, so an exception thrown while the request is being built is shown
        // like one from the reply.
        QCoro::Task<Reply> asking = request(*session);
        Reply reply = co_await std::move(asking);
        // Returned even when the model is gone; runIngest() relies on this to tell the host.
        co_return reply;
    } catch (const std::exception &error) {
        if (self)
            fail(error);
    }
    co_return std::nullopt;
}

QCoro::Task<void> MindResearchWizardModel::runPlan()
{
    QPointer<MindResearchWizardModel> self(this);
    const QString notebookID = m_host.notebookID;
    // Copied now because the request is built after the credentials arrive, when m_goal may
    // already have changed.
    const QString goal = m_goal;
    QCoro::Task<std::optional<MindClient::ResearchPlan>> asking
        = ask<MindClient::ResearchPlan>([notebookID, goal](MindHostSession session) {
              return MindClient::researchPlan(session.baseURL, session.token, notebookID, goal);
          });
    std::optional<MindClient::ResearchPlan> plan = co_await std::move(asking);
    if (!self || !plan)
        co_return;
    // Read before the plan is moved from. The hits and picks belong to searches made under the
    // previous plan and are dropped, while m_gap stays.
    m_activeStepID = firstStepID(*plan);
    m_plan = std::move(plan);
    m_hits.clear();
    m_selected.clear();
    end();
}

QCoro::Task<void> MindResearchWizardModel::runGap()
{
    QPointer<MindResearchWizardModel> self(this);
    const QString notebookID = m_host.notebookID;
    const QString goal = m_goal;
    QCoro::Task<std::optional<MindClient::CoverageGapReflect>> asking
        = ask<MindClient::CoverageGapReflect>([notebookID, goal](MindHostSession session) {
              return MindClient::researchCoverageGap(session.baseURL, session.token, notebookID, goal);
          });
    std::optional<MindClient::CoverageGapReflect> gap = co_await std::move(asking);
    if (!self || !gap)
        co_return;
    // Only the coverage result is replaced; plan, hits and picks stay as they are.
    m_gap = std::move(gap);
    end();
}

QCoro::Task<void> MindResearchWizardModel::runSearch(QString query, std::optional<QString> stepID)
{
    QPointer<MindResearchWizardModel> self(this);
    const QString notebookID = m_host.notebookID;
    QCoro::Task<std::optional<MindClient::ResearchSearchResponse>> asking
        = ask<MindClient::ResearchSearchResponse>([notebookID, query](MindHostSession session) {
              return MindClient::researchSearch(session.baseURL, session.token, notebookID, query, kMaxResults);
          });
    const std::optional<MindClient::ResearchSearchResponse> found = co_await std::move(asking);
    if (!self || !found)
        co_return;
    // A reply without a results list counts as an empty one and clears the earlier hits.
    m_hits = found->results.value_or(QList<MindClient::ResearchHit> {});
    // Every result starts picked.
    m_selected.clear();
    for (const MindClient::ResearchHit &hit : std::as_const(m_hits))
        m_selected.insert(hit.url);
    // A search without a step, as from searchSuggestion(), leaves the active step alone.
    if (stepID)
        m_activeStepID = stepID;
    end();
}

QCoro::Task<void> MindResearchWizardModel::searchSuggestion(QString suggestion)
{
    // Happens before the request, so the goal stays changed even when the search fails or there is
    // no account.
    setGoal(suggestion);
    QCoro::Task<void> searching = runSearch(suggestion, std::nullopt);
    co_await std::move(searching);
}

QCoro::Task<void> MindResearchWizardModel::runIngest()
{
    QPointer<MindResearchWizardModel> self(this);
    // The first listed title of an address is the one sent.
    QMap<QString, QString> titles;
    QStringList urls;
    // Walks the hits rather than the selection, because a QSet has no stable order. With hits A
    // "One", B "Two", A "Three", all picked, urls is A, B and the title sent for A is "One".
    for (const MindClient::ResearchHit &hit : std::as_const(m_hits)) {
        if (!m_selected.contains(hit.url) || titles.contains(hit.url))
            continue;
        titles.insert(hit.url, hit.title);
        urls.append(hit.url);
    }
    // A copy, because both callbacks are called from it after the model may be gone.
    const Host host = m_host;
    QCoro::Task<std::optional<MindClient::ResearchIngestResponse>> asking = ask<MindClient::ResearchIngestResponse>(
        [notebookID = host.notebookID, urls, titles](MindHostSession session) {
            return MindClient::researchIngest(session.baseURL, session.token, notebookID, urls, titles, true);
        });
    const std::optional<MindClient::ResearchIngestResponse> ingested = co_await std::move(asking);
    // Without a reply the host is not called, so the wizard stays open with the message.
    if (!ingested)
        co_return;
    // The host hears of the sources even when the wizard closed meanwhile.
    if (host.onIngested)
        host.onIngested(ingested->sources.value_or(QList<MindClient::Source> {}));
    // Tested after onIngested, which may itself have destroyed the model, and run before onClose
    // so the model is idle when the host closes it.
    if (self)
        end();
    if (host.onClose)
        host.onClose();
}

} // namespace murmela

#include "moc_MindResearchWizardModel.cpp"
