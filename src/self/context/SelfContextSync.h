#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/records/SelfContextRecords.h"

namespace murmela {

class SelfCalendarService;
class SelfGitHubService;
class SelfMailService;
class SelfSlackService;

// The four context sources; the application installs the desktop's, a test its fakes. A missing
// one counts as a source that answers nothing.
struct SelfContextSources
{
    SelfCalendarService *calendar = nullptr;
    SelfMailService *mail = nullptr;
    SelfSlackService *slack = nullptr;
    SelfGitHubService *github = nullptr;

    static void install(SelfContextSources sources);
    static const SelfContextSources &installed();
};

// Collects what the user let the assistant know (busy time, unread mail, Slack mentions, GitHub
// items) and hands it to the service's context ingest.
namespace SelfContextSync {

// The user-defaults switches of the sources; a missing key is off.
inline constexpr const char *kCalendarKey = "self.context.calendar";
inline constexpr const char *kMailKey = "self.context.mail";
inline constexpr const char *kSlackKey = "self.context.slack";
inline constexpr const char *kGitHubKey = "self.context.github";
inline constexpr int kCalendarHours = 48;
inline constexpr int kMailLimit = 10;
inline constexpr int kSlackLimit = 10;
// How long a chat message waits for the context before it goes without.
inline constexpr int kPreSendWaitMs = 5000;

// Whether any of the four switches is on.
bool anyEnabled();

// The ingest body: a list for each source switched on (empty when it answered nothing), none for
// each one off. The sources are asked one after the other; calendar events go as "Busy" alone.
QCoro::Task<SelfClient::ContextIngestRequest> collect(SelfContextSources sources, QDateTime now);
// Collects and posts to /self/context/ingest; the service's snapshot. Throws the request's errors.
QCoro::Task<SelfClient::ContextSnapshot> refresh(SelfContextSources sources, QString baseURL, QString token);

// The wait before a chat message: a refresh that ends when it is done or when `bound` ends,
// whichever comes first (a refresh cut short goes on in the background). Errors are dropped.
// `bound` is a 5 s timer when empty. True when the refresh ended within the bound.
using Bound = std::function<QCoro::Task<void>()>;
QCoro::Task<bool> refreshWithin(SelfContextSources sources, QString baseURL, QString token, Bound bound = {});

} // namespace SelfContextSync

} // namespace murmela
