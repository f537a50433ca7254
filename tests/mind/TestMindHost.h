#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "base/Error.h"
#include "mind/MindHost.h"
#include "mind/upload/MindUploadReliability.h"
#include "support/FakeService.h"

namespace murmela::test {

// A host with a fixed base and token; the history upload only counts or fails as told.
class TestMindHost final : public MindHost
{
public:
    QString base;
    std::optional<QString> token = QStringLiteral("tok");
    std::optional<QString> captureNotebook;
    std::optional<QString> microphone;
    // What a forced refresh hands out from then on; none keeps the token.
    std::optional<QString> refreshTo;
    int forcedRefreshes = 0;
    bool failSync = false;
    bool historySync = true;
    int syncCalls = 0;

    QString apiBaseURL() const override { return base; }
    QCoro::Task<QString> validAccessToken(QString) override
    {
        if (!token)
            throw Error(QStringLiteral("AuthStore"), 401, QStringLiteral("Not signed in"));
        // A copy: QCoro's co_return moves from an lvalue, which would empty the member.
        QString current = *token;
        co_return current;
    }
    QCoro::Task<QString> refreshedAccessToken(QString baseURL) override
    {
        ++forcedRefreshes;
        if (refreshTo)
            token = refreshTo;
        QCoro::Task<QString> held = validAccessToken(baseURL);
        co_return co_await std::move(held);
    }
    QCoro::Task<void> syncHistory(QString, QString) override
    {
        ++syncCalls;
        if (failSync)
            throw Error(QStringLiteral("SyncService"), 500, QStringLiteral("history upload failed"));
        co_return;
    }
    bool historySyncEnabled() const override { return historySync; }
    std::optional<QString> defaultCaptureNotebookID() const override { return captureNotebook; }
    std::optional<QString> microphoneDeviceID() const override { return microphone; }
};

// A fresh fake service in `fake` and a fresh `host` pointed at it under `prefix`.
inline bool restartFake(
    std::unique_ptr<FakeService> &fake, TestMindHost &host, const QString &prefix = QStringLiteral("/v1/"))
{
    fake = std::make_unique<FakeService>();
    host = TestMindHost();
    if (!fake->start())
        return false;
    host.base = fake->baseUrl(prefix).toString();
    return true;
}

// Uploads that retry at once, online, without jitter.
inline MindUploadReliability::RetryEnvironment noUploadWaits()
{
    MindUploadReliability::RetryEnvironment environment;
    environment.sleep = [](std::chrono::nanoseconds) -> QCoro::Task<void> { co_return; };
    environment.isOnline = [] { return true; };
    environment.jitter = [] { return 0.0; };
    return environment;
}

} // namespace murmela::test
