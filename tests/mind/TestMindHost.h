#pragma once

#include <optional>

#include <QString>

#include "base/Error.h"
#include "mind/MindHost.h"

namespace murmela::test {

// A host with a fixed base and token; the history upload only counts or fails as told.
class TestMindHost final : public MindHost
{
public:
    QString base;
    std::optional<QString> token = QStringLiteral("tok");
    std::optional<QString> captureNotebook;
    bool failSync = false;
    int syncCalls = 0;

    QString apiBaseURL() const override { return base; }
    QCoro::Task<QString> validAccessToken(QString) override
    {
        if (!token)
            throw Error(QStringLiteral("AuthStore"), 401, QStringLiteral("Not signed in"));
        // A copy: co_return moves from what it is given, and the token must last for every call.
        co_return QString(*token);
    }
    QCoro::Task<void> syncHistory(QString, QString) override
    {
        ++syncCalls;
        if (failSync)
            throw Error(QStringLiteral("SyncService"), 500, QStringLiteral("history upload failed"));
        co_return;
    }
    std::optional<QString> defaultCaptureNotebookID() const override { return captureNotebook; }
};

} // namespace murmela::test
