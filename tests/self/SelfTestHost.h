#pragma once

#include <optional>
#include <utility>

#include <QFuture>
#include <QString>

#include <QCoro/QCoroFuture>

#include "base/Error.h"
#include "mind/MindHost.h"
#include "platform/UserNotificationCenter.h"

namespace murmela::test::self {

// A host with a fixed base and token; no token means signed out.
class SelfTestHost final : public MindHost
{
public:
    QString base;
    std::optional<QString> token = QStringLiteral("tok");
    // When set, the next token (that one only) waits for it: a send held before it goes.
    std::optional<QFuture<void>> nextTokenWaitsFor;

    QString apiBaseURL() const override { return base; }
    QCoro::Task<QString> validAccessToken(QString) override
    {
        if (std::optional<QFuture<void>> gate = std::exchange(nextTokenWaitsFor, std::nullopt))
            co_await *gate;
        if (!token)
            throw Error(QStringLiteral("AuthStore"), 401, QStringLiteral("Not signed in"));
        QString current = *token;
        co_return current;
    }
    QCoro::Task<void> syncHistory(QString, QString) override { co_return; }
};

// The notices handed to the desktop, past the delivery rule.
class RecordingCenter final : public UserNotificationCenter
{
public:
    QList<UserNotificationRequest> requests;
    void add(const UserNotificationRequest &request) override { requests.append(request); }
};

} // namespace murmela::test::self
