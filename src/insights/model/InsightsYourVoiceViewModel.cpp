/*
 * Tracks how far the week's words have come toward unlocking the voice profile, and holds the
 * profile itself. reload() publishes the local count at once, and fetchCloud() later corrects it
 * with the service's figures. generate() is a separate path that runs only when unlocked and ends
 * in a new profile or an error text. After a wait, both coroutines check that the model still
 * exists before they touch its members.
 */
#include "insights/model/InsightsYourVoiceViewModel.h"

#include <QPointer>

#include "base/Coro.h"
#include "insights/InsightsTexts.h"
#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "storage/LocalDatabase.h"

namespace murmela {

InsightsYourVoiceViewModel::InsightsYourVoiceViewModel(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (!m_environment.readEvents)
        m_environment.readEvents = [] { return LocalDatabase::shared().insightsEvents(kEventLimit); };
    if (!m_environment.fetch)
        m_environment.fetch = InsightsVoiceService::fetch;
    if (!m_environment.generate)
        m_environment.generate = InsightsVoiceService::generate;
    if (!m_environment.sources.polishedSamples)
        m_environment.sources.polishedSamples
            = [](int limit) { return LocalDatabase::shared().polishedSamplesForVoice(limit); };
}

InsightsYourVoiceViewModel::~InsightsYourVoiceViewModel() = default;

double InsightsYourVoiceViewModel::progress() const
{
    // 500 words of 2000 give 0.25 and 3000 give 1. The floor of 1 avoids a division by zero if the
    // service reports a threshold of 0.
    return std::min(1.0, double(m_totalWords) / double(std::max<qint64>(m_unlockWords, 1)));
}

bool InsightsYourVoiceViewModel::hasSample() const
{
    // Each call asks the source again; the answer is not cached.
    return !m_environment.sources.polishedSamples(1).isEmpty();
}

InsightsSummary InsightsYourVoiceViewModel::weekSummary() const
{
    // Reads the events afresh, so generate() also takes in words recorded since the last reload().
    return InsightsAnalytics::computeSummary(m_environment.readEvents(), InsightsPeriod::Week, 4, 0);
}

void InsightsYourVoiceViewModel::reload()
{
    // This drops an earlier correction by the service until fetchCloud() answers again; the
    // threshold keeps the last value the service gave.
    m_totalWords = weekSummary().totalWords;
    m_unlocked = m_totalWords >= m_unlockWords;
    m_error.reset();
    const bool signedIn = m_environment.signedIn && m_environment.signedIn();
    // Signing out takes the profile off the screen. When signed in, the old one stays until the
    // service has answered.
    if (!signedIn)
        m_profile.reset();
    Q_EMIT changed();
    if (signedIn)
        detach(fetchCloud(), QStringLiteral("Insights: voice state"));
}

QCoro::Task<void> InsightsYourVoiceViewModel::fetchCloud()
{
    QPointer<InsightsYourVoiceViewModel> self(this);
    if (!m_environment.session)
        co_return;
    // Kept in this frame: the model may go while they run.
    const auto credentials = m_environment.session;
    const auto fetch = m_environment.fetch;
    auto sessionTask = credentials();
    const std::optional<InsightsSession> session = co_await sessionTask;
    if (!self || !session)
        co_return;
    InsightsVoiceState state;
    try {
        auto fetchTask = fetch(session->baseURL, session->token);
        state = co_await fetchTask;
    } catch (const std::exception &) {
        // A failed fetch keeps the local figures and shows no error.
        co_return;
    }
    if (!self)
        co_return;
    m_unlockWords = state.unlockWords;
    // The larger count wins: with 1500 local words, a service count of 2300 gives 2300, and one of
    // 900 leaves 1500.
    if (state.totalWords > 0)
        m_totalWords = std::max(m_totalWords, state.totalWords);
    // The service may unlock below the threshold, but its flag cannot lock a count that has
    // reached it.
    m_unlocked = state.unlocked || m_totalWords >= m_unlockWords;
    m_profile = std::move(state.profile);
    Q_EMIT changed();
}

QCoro::Task<void> InsightsYourVoiceViewModel::generate()
{
    QPointer<InsightsYourVoiceViewModel> self(this);
    if (!m_unlocked)
        co_return;
    m_generating = true;
    m_error.reset();
    Q_EMIT changed();
    // The input is built before the first wait, while the model's members can still be read
    // without a check.
    const InsightsVoiceGenerateInput input
        = InsightsVoiceService::buildGenerateInput(weekSummary(), m_environment.sources);
    const auto credentials = m_environment.session;
    const auto generateProfile = m_environment.generate;
    std::optional<QString> error;
    // With no samples, neither the credentials nor the service are asked.
    if (input.samples.isEmpty()) {
        error = InsightsTexts::t(u"insights.voice.noHistory");
    } else {
        std::optional<InsightsSession> session;
        if (credentials) {
            auto sessionTask = credentials();
            session = co_await sessionTask;
            if (!self)
                co_return;
        }
        if (!session) {
            error = InsightsTexts::t(u"login.signIn");
        } else {
            try {
                auto generateTask = generateProfile(session->baseURL, session->token, input);
                InsightsVoiceProfile profile = co_await generateTask;
                if (!self)
                    co_return;
                m_profile = std::move(profile);
            } catch (const std::exception &) {
                if (!self)
                    co_return;
                // The profile on show stays.
                error = InsightsTexts::t(u"insights.voice.generateFailed");
            }
        }
    }
    // Success, an empty history, a missing session and a failed request all meet here, so the
    // generating flag is lowered for each. After a success the error is empty.
    m_error = std::move(error);
    m_generating = false;
    Q_EMIT changed();
}

} // namespace murmela
