#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "self/window/SelfWindowHooks.h"
#include "support/FakeService.h"

namespace murmela::bench {

// The Self window's hooks, signed in to `service` with a fixed token.
inline SelfWindowHooks signedInSelfHooks(const test::FakeService &service)
{
    SelfWindowHooks hooks;
    const QString base = service.baseUrl().toString();
    hooks.session = [base]() -> QCoro::Task<std::optional<SelfSession>> {
        co_return SelfSession {base, QStringLiteral("t")};
    };
    hooks.signedIn = [] { return true; };
    return hooks;
}

// A chat history of `count` messages as the service lists it: a question, its answer, and so on.
inline QJsonArray chatHistory(int count, const QString &question, const QString &answer)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject {{QStringLiteral("id"), QString::number(i)},
            {QStringLiteral("role"), i % 2 ? QStringLiteral("assistant") : QStringLiteral("user")},
            {QStringLiteral("content"), i % 2 ? answer : question},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-15T01:04:27Z")}});
    }
    return items;
}

} // namespace murmela::bench
