/*
 * Builds each cloud error through a factory that pairs a code with its message, and turns caught
 * exceptions back into a code or a readable text.
 */
#include "dictation/cloud/CloudError.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

CloudError::CloudError(Code code, const QString &message)
    : Error(QLatin1String(kDomain), int(code), message)
    , m_cloudCode(code)
{
}

CloudError CloudError::server(const QString &message)
{
    return CloudError(Code::server, message);
}

CloudError CloudError::invalidURL()
{
    return CloudError(Code::invalidURL, QStringLiteral("Invalid API URL"));
}

CloudError CloudError::badResponse()
{
    return CloudError(Code::badResponse, QStringLiteral("Invalid server response"));
}

CloudError CloudError::timeout()
{
    return CloudError(Code::timeout, QStringLiteral("timeout"));
}

QString CloudError::description() const
{
    // The stored message is the fixed word "timeout"; the translated text is looked up on each
    // call.
    if (m_cloudCode == Code::timeout)
        return AppLanguageStore::shared().t(u"notify.transcriptionTimeout.body");
    return message();
}

std::optional<CloudError::Code> CloudError::codeOf(const std::exception &error)
{
    if (const auto *cloudError = dynamic_cast<const CloudError *>(&error))
        return cloudError->cloudCode();
    return std::nullopt;
}

QString CloudError::describe(const std::exception &error)
{
    // CloudError must be tested before its base Error, or a time-out would come out as the bare
    // stored word.
    if (const auto *cloudError = dynamic_cast<const CloudError *>(&error))
        return cloudError->description();
    if (const auto *ownError = dynamic_cast<const Error *>(&error))
        return ownError->message();
    return QString::fromUtf8(error.what());
}

} // namespace murmela
