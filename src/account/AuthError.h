#pragma once

#include <QString>

#include "base/Error.h"

namespace murmela {

// The session's own errors, domain "AuthError"; message() is the user-visible description.
class AuthError final : public Error
{
public:
    enum class Kind {
        server = 1,
        invalidURL,
        notLoggedIn,
        noRefreshToken,
        sessionExpired,
        insecureService,
        otherService
    };

    static constexpr const char *kDomain = "AuthError";

    // `message` is used by server() only: a text already made friendly.
    explicit AuthError(Kind kind, const QString &message = {});

    Kind kind() const noexcept { return m_kind; }

    static AuthError server(const QString &message) { return AuthError(Kind::server, message); }

private:
    static QString describe(Kind kind, const QString &message);

    Kind m_kind;
};

} // namespace murmela
