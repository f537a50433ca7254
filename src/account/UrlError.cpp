#include "account/UrlError.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

UrlError::UrlError(Code code, const QString &message)
    : Error(QLatin1String(kDomain), int(code), message)
    , m_urlCode(code)
{
}

UrlError::Code UrlError::codeFor(QNetworkReply::NetworkError error, bool timeLimitFired)
{
    if (timeLimitFired)
        return Code::timedOut;
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return Code::cancelled;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Code::timedOut;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return Code::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    // The connection closed and the request could not be written again.
    case QNetworkReply::ContentReSendError:
        return Code::networkConnectionLost;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return Code::cannotFindHost;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return Code::notConnectedToInternet;
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
        return Code::cannotLoadFromNetwork;
    case QNetworkReply::SslHandshakeFailedError:
        return Code::secureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return Code::badURL;
    case QNetworkReply::ProtocolFailure:
        return Code::badServerResponse;
    default:
        return Code::unknown;
    }
}

std::optional<UrlError::Code> UrlError::codeOf(const std::exception &error)
{
    if (const auto *urlError = dynamic_cast<const UrlError *>(&error))
        return urlError->urlCode();
    return std::nullopt;
}

bool UrlError::isUnreachable(Code code)
{
    switch (code) {
    case Code::cannotConnectToHost:
    case Code::networkConnectionLost:
    case Code::notConnectedToInternet:
    case Code::dnsLookupFailed:
    case Code::cannotFindHost:
    case Code::cannotLoadFromNetwork:
        return true;
    default:
        return false;
    }
}

QString requestFailureText(const std::exception &error)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    if (const std::optional<UrlError::Code> code = UrlError::codeOf(error)) {
        switch (*code) {
        case UrlError::Code::timedOut:
            return language.t(u"compose.error.timedOut");
        case UrlError::Code::secureConnectionFailed:
            return language.t(u"compose.error.offline");
        case UrlError::Code::badServerResponse:
        case UrlError::Code::cannotDecodeContentData:
        case UrlError::Code::dataLengthExceedsMaximum:
        case UrlError::Code::cannotParseResponse:
            return language.t(u"compose.error.unreadable");
        default:
            return language.t(UrlError::isUnreachable(*code) ? u"compose.error.offline" : u"compose.error.failed");
        }
    }
    // The records' decoder: an answer came but could not be read.
    if (const auto *own = dynamic_cast<const Error *>(&error); own && own->domain() == QLatin1String("json"))
        return language.t(u"compose.error.unreadable");
    return language.t(u"compose.error.failed");
}

} // namespace murmela
