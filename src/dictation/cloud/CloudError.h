#pragma once

#include <optional>

#include <QString>

#include "base/Error.h"

namespace murmela {

// The errors of the cloud transcription client, its socket and its text calls. Transport and
// JSON errors are not wrapped in it; they pass through as their own types.
class CloudError final : public Error
{
public:
    enum class Code {
        server = 1,
        invalidURL,
        badResponse,
        timeout,
    };

    static constexpr const char *kDomain = "CloudError";

    static CloudError server(const QString &message);
    static CloudError invalidURL();
    static CloudError badResponse();
    static CloudError timeout();

    Code cloudCode() const noexcept { return m_cloudCode; }
    // The text to show; a time-out's follows the UI language in force when it is asked for.
    QString description() const;

    // The code of `error` when it is a CloudError.
    static std::optional<Code> codeOf(const std::exception &error);
    // The text to log or show for any error a cloud call may throw.
    static QString describe(const std::exception &error);

private:
    CloudError(Code code, const QString &message);

    Code m_cloudCode;
};

// A reply that is not JSON text, with the parser's message; the JSON parser's own error, which
// the cloud calls pass through unwrapped.
class JsonParseError final : public Error
{
public:
    static constexpr const char *kDomain = "JSONParse";

    explicit JsonParseError(const QString &message)
        : Error(QLatin1String(kDomain), 1, message)
    {
    }
};

} // namespace murmela
