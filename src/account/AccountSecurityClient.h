#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

struct AccountSecurityCounts
{
    std::optional<qint64> passkeys;
    std::optional<qint64> sessions;
    std::optional<qint64> other_sessions;
    std::optional<qint64> devices;

    bool operator==(const AccountSecurityCounts &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using C = AccountSecurityCounts;
        return std::tuple {field("passkeys", &C::passkeys), field("sessions", &C::sessions),
            field("other_sessions", &C::other_sessions), field("devices", &C::devices)};
    }
};

struct AccountSecuritySummary
{
    qint64 score = 0;
    qint64 max_score = 0;
    QString level;
    std::optional<QStringList> recommendations;
    std::optional<AccountSecurityCounts> counts;

    bool operator==(const AccountSecuritySummary &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using S = AccountSecuritySummary;
        return std::tuple {field("score", &S::score), field("max_score", &S::max_score), field("level", &S::level),
            field("recommendations", &S::recommendations), field("counts", &S::counts)};
    }
};

// One device signed in to the account.
struct AccountDeviceCard
{
    QString id;
    QString platform;
    QString display_name;
    std::optional<QString> client_name;
    std::optional<QString> last_seen_at;
    std::optional<bool> current;

    bool operator==(const AccountDeviceCard &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using D = AccountDeviceCard;
        return std::tuple {field("id", &D::id), field("platform", &D::platform),
            field("display_name", &D::display_name), field("client_name", &D::client_name),
            field("last_seen_at", &D::last_seen_at), field("current", &D::current)};
    }
};

// The account's security overview: stateless authenticated reads. An unusable address throws
// AuthError::invalidURL, any status but 200 AuthError::server("Request failed"); transport and
// decoding errors pass through. Nothing is retried.
class AccountSecurityClient final
{
public:
    AccountSecurityClient() = delete;

    // GET <base>/auth/security-summary.
    static QCoro::Task<AccountSecuritySummary> fetchSummary(QString baseURL, QString token);
    // GET <base>/auth/devices; the reply's "devices".
    static QCoro::Task<QList<AccountDeviceCard>> fetchDevices(QString baseURL, QString token);

private:
    template <typename T> static QCoro::Task<T> get(QString baseURL, QString path, QString token);
};

} // namespace murmela
