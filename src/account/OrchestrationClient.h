#pragma once

#include <optional>
#include <tuple>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// Reports application events to the account service's orchestration endpoint. Fire and forget:
// nothing is retried, queued or stored, and no failure reaches the caller.
class OrchestrationClient final
{
public:
    OrchestrationClient() = delete;

    // The service's short summary of an event; every member optional.
    struct EmitResult
    {
        std::optional<bool> armed;
        std::optional<QString> blocked;
        std::optional<qint64> matched;
        std::optional<qint64> skipped;
        std::optional<QStringList> run_ids;

        bool operator==(const EmitResult &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            using R = EmitResult;
            return std::tuple {field("armed", &R::armed), field("blocked", &R::blocked), field("matched", &R::matched),
                field("skipped", &R::skipped), field("run_ids", &R::run_ids)};
        }
    };

    // POSTs {type, sensitive, payload[, event_id]}; none when the address does not parse, the
    // transport fails (logged), the status is not 2xx or the reply does not decode.
    static QCoro::Task<std::optional<EmitResult>> emit(QString baseURL, QString token, QString type,
        std::optional<QString> eventID, QJsonObject payload, bool sensitive);

    // The emit address for `baseURL`: an empty or "v1" path becomes /v1/orchestration/emit, a path
    // already ending in "orchestration/emit" stays, any other path gains /orchestration/emit.
    // Invalid when the base does not parse.
    static QUrl emitURL(const QString &baseURL);
};

} // namespace murmela
