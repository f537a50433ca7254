#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "notes/services/NotesAssistEnvironment.h"

namespace murmela {

// The access token the account store holds, as stored (no refresh); none when signed out.
inline std::optional<QString> notesStoredToken()
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    std::optional<QString> token = environment.storedAccessToken ? environment.storedAccessToken() : std::nullopt;
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

// The configured API base address; empty when none is known.
inline QString notesApiBase();

// The access token for a request, refreshed first where the application can, so that an expired
// one is never sent; none when signed out or when no valid token can be had.
inline QCoro::Task<std::optional<QString>> notesValidToken()
{
    const std::optional<QString> stored = notesStoredToken();
    if (!stored)
        co_return std::nullopt;
    // A copy: the environment may be replaced while the refresh is out.
    const auto refresh = NotesAssistEnvironment::current().validAccessToken;
    if (!refresh)
        co_return stored;
    try {
        auto pendingToken = refresh(notesApiBase());
        const QString token = co_await std::move(pendingToken);
        if (token.isEmpty())
            co_return std::nullopt;
        co_return token;
    } catch (...) {
        co_return std::nullopt;
    }
}

// The configured API base address; empty when none is known.
inline QString notesApiBase()
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    return environment.apiBaseURL ? environment.apiBaseURL() : QString();
}

} // namespace murmela
