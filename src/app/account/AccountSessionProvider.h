#pragma once

#include <functional>
#include <optional>

#include <QPointer>

#include <QCoro/QCoroTask>

#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"

namespace murmela {

// The delegate's account API base and a valid token, in the session type of the module that asks
// (any aggregate of {baseURL, token}). Asked anew at each call, so that a long-open window never
// sends an expired token; waits for the stored tokens to be read, and refreshes an expired one.
// None when the delegate is gone, signed out, or no token can be had.
template <typename Session> QCoro::Task<std::optional<Session>> accountSessionOf(QPointer<AppDelegate> app)
{
    if (!app)
        co_return std::nullopt;
    auto asking = mindHostSession(app->accountSession());
    const std::optional<MindHostSession> session = co_await asking;
    if (!session)
        co_return std::nullopt;
    co_return Session {session->baseURL, session->token};
}

// The one session provider of the application's windows, sections and trackers: accountSessionOf
// for `app`.
template <typename Session>
std::function<QCoro::Task<std::optional<Session>>()> accountSessionProvider(AppDelegate &app)
{
    return [app = QPointer<AppDelegate>(&app)] { return accountSessionOf<Session>(app); };
}

} // namespace murmela
