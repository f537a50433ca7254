#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace murmela {

// The account service's single sign-on endpoints: the offered identity providers, and the
// authorisation address of one of them. Opens nothing and receives no tokens.
class SsoClient final
{
public:
    SsoClient() = delete;

    struct Provider
    {
        QString id;
        QString name;
        bool ready = false;
        std::optional<bool> stub;
        std::optional<QString> kind;

        bool operator==(const Provider &) const = default;
        static auto jsonFields();
    };

    // The description of a region refusal, which the sign-in window replaces by its own text.
    static constexpr const char *kRegionDenied = "sso_region_denied";

    // The providers in the service's order, ready or not; empty on any failure. Never throws.
    static QCoro::Task<QList<Provider>> fetchProviders(QString baseURL);
    // The provider's authorisation address. Throws UrlError: badURL, badServerResponse (described
    // by the service's message or error, else "SSO unavailable"), noPermissionsToReadFile
    // described "sso_region_denied"; also transport and JSON decoding failures.
    static QCoro::Task<QUrl> start(QString baseURL, QString providerID);
};

} // namespace murmela
