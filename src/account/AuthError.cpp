/*
 * Pairs each error kind with the text the user reads: the server kind passes its caller's text
 * through, three kinds are looked up in the language store and three carry fixed English. The text
 * is chosen once, at construction.
 */
#include "account/AuthError.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

// Being static, describe() can run here, before the base and m_kind exist.
AuthError::AuthError(Kind kind, const QString &message)
    : Error(QLatin1String(kDomain), int(kind), describe(kind, message))
    , m_kind(kind)
{
}

QString AuthError::describe(Kind kind, const QString &message)
{
    switch (kind) {
    case Kind::server:
        return message;
    case Kind::invalidURL:
        return AppLanguageStore::shared().t(u"login.invalidAddress");
    case Kind::notLoggedIn:
        return QStringLiteral("Not signed in");
    case Kind::noRefreshToken:
        return QStringLiteral("Session expired — sign in again");
    case Kind::sessionExpired:
        return AppLanguageStore::shared().t(u"main.sessionExpired");
    case Kind::insecureService:
        return AppLanguageStore::shared().t(u"login.insecureAddress");
    case Kind::otherService:
        return QStringLiteral("The session belongs to another service");
    }
    return message;
}

} // namespace murmela
