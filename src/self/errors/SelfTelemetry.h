#pragma once

#include <exception>
#include <optional>

#include <QString>

namespace murmela {

// Error reports of the assistant's failed requests. Only the kinds worth a look (unavailable and
// generic) are reported; being signed out or having the assistant off is not a fault.
namespace SelfTelemetry {

// Reports `error` of the request `endpoint` (may be empty) made for `screen` ("brief",
// "history", "companion") through the shared telemetry client, which sends each fingerprint at
// most once an hour. Returns at once and never throws.
void reportApiFailure(const std::exception &error, const QString &screen, const QString &endpoint,
    const QString &baseURL, const std::optional<QString> &accessToken);

} // namespace SelfTelemetry

} // namespace murmela
