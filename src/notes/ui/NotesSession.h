#pragma once

#include <optional>

#include <QString>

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
inline QString notesApiBase()
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    return environment.apiBaseURL ? environment.apiBaseURL() : QString();
}

} // namespace murmela
