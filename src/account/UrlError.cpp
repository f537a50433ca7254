/*
 * Sorts failed requests into a few kinds and tells each in one sentence. A Qt network error first
 * becomes a transport code through codeFor; requestFailure later takes the exception apart, trying
 * the transport code, then an HTTP status, then the "json" domain. mayHaveArrived and
 * requestFailureText both work from the kind it returns, so a new kind needs a place in each of
 * them. Nothing here keeps state; only the text lookup reads the shared language store.
 */
#include "account/UrlError.h"

#include "account/ClientFetchRetry.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

// The code goes to the base as a plain int, for handlers that know only Error, and stays here in
// its own type, so that urlCode() needs no cast back.
UrlError::UrlError(Code code, const QString &message)
    : Error(QLatin1String(kDomain), int(code), message)
    , m_urlCode(code)
{
}

UrlError::Code UrlError::codeFor(QNetworkReply::NetworkError error, bool timeLimitFired)
{
    // The flag wins over every error value. OperationCanceledError with the flag set gives
    // timedOut; without it the result is cancelled, which requestFailure sorts as NotSent, as if
    // the service could not have the request.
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
    // Errors that Qt derives from an HTTP status, such as ContentNotFoundError, land here too: the
    // status itself is told through HttpStatusError, not through a transport code.
    default:
        return Code::unknown;
    }
}

std::optional<UrlError::Code> UrlError::codeOf(const std::exception &error)
{
    // The pointer form of the cast gives null for another exception type instead of throwing, so
    // any exception may be passed in.
    if (const auto *urlError = dynamic_cast<const UrlError *>(&error))
        return urlError->urlCode();
    return std::nullopt;
}

bool UrlError::isUnreachable(Code code)
{
    // Not a test for whether a request can be repeated: networkConnectionLost is true here, yet
    // requestFailure sorts it as NoAnswer, which may have arrived. timedOut and
    // secureConnectionFailed are false here and have cases of their own in requestFailure.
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

std::optional<int> refusalStatus(const std::exception &error)
{
    // A status below 300 is no refusal even when it was thrown as an error: 204 gives none, 302
    // gives 302.
    if (const auto *http = dynamic_cast<const HttpStatusError *>(&error); http && http->code() >= 300)
        return http->code();
    return std::nullopt;
}

RequestFailure requestFailure(const std::exception &error)
{
    if (const std::optional<UrlError::Code> code = UrlError::codeOf(error)) {
        switch (*code) {
        case UrlError::Code::badURL:
        case UrlError::Code::cancelled:
            return RequestFailure::NotSent;
        case UrlError::Code::timedOut:
            return RequestFailure::TimedOut;
        // Dropped after the request was written: the service may have read it.
        case UrlError::Code::networkConnectionLost:
            return RequestFailure::NoAnswer;
        case UrlError::Code::secureConnectionFailed:
            return RequestFailure::NotReached;
        case UrlError::Code::badServerResponse:
        case UrlError::Code::cannotDecodeContentData:
        case UrlError::Code::cannotParseResponse:
            return RequestFailure::Unreadable;
        case UrlError::Code::dataLengthExceedsMaximum:
            return RequestFailure::TooLarge;
        case UrlError::Code::noPermissionsToReadFile:
            return RequestFailure::Forbidden;
        case UrlError::Code::resourceUnavailable:
            return RequestFailure::Missing;
        // Of the codes without a case above, unknown and cannotWriteToFile become Other; the rest,
        // such as cannotFindHost, are in the isUnreachable list and become NotReached.
        default:
            return UrlError::isUnreachable(*code) ? RequestFailure::NotReached : RequestFailure::Other;
        }
    }
    if (const std::optional<int> status = refusalStatus(error)) {
        if (*status == 401)
            return RequestFailure::SignIn;
        if (*status == 403)
            return RequestFailure::Forbidden;
        if (*status == 404 || *status == 410)
            return RequestFailure::Missing;
        // Not taken: the service is busy, or timed the request out before it had it whole.
        if (*status == 408 || *status == 429 || *status == 503)
            return RequestFailure::Busy;
        // 503 and 504 must be tested before the 5xx range, or they would be told as ServiceFault.
        // It matters for mayHaveArrived too: 503 is Busy and answers false, while 504 and 502
        // answer true.
        if (*status == 504)
            return RequestFailure::TimedOut;
        if (*status >= 500)
            return RequestFailure::ServiceFault;
        // What is left is 3xx and the remaining 4xx, for example 302, 400, 409 and 422.
        return RequestFailure::Refused;
    }
    // The records' decoder: an answer came but could not be read.
    if (const auto *own = dynamic_cast<const Error *>(&error); own && own->domain() == QLatin1String("json"))
        return RequestFailure::Unreadable;
    return RequestFailure::Other;
}

// After true, sending the same request again may have it carried out twice. A kind that is not
// listed answers false, and that includes Other.
bool mayHaveArrived(RequestFailure failure)
{
    switch (failure) {
    case RequestFailure::NoAnswer:
    case RequestFailure::TimedOut:
    case RequestFailure::ServiceFault:
    case RequestFailure::Unreadable:
    case RequestFailure::TooLarge:
        return true;
    default:
        return false;
    }
}

QString requestFailureText(const std::exception &error)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The 0 is never shown: the status is filled in only for Refused and ServiceFault, and
    // requestFailure returns those two only when refusalStatus gave a value.
    const QString status = QString::number(refusalStatus(error).value_or(0));
    switch (requestFailure(error)) {
    case RequestFailure::NotReached:
        return language.t(u"compose.error.offline");
    case RequestFailure::NoAnswer:
        return language.t(u"request.error.noAnswer");
    case RequestFailure::TimedOut:
        return language.t(u"compose.error.timedOut");
    case RequestFailure::SignIn:
        return language.t(u"request.error.signIn");
    case RequestFailure::Forbidden:
        return language.t(u"request.error.forbidden");
    case RequestFailure::Missing:
        return language.t(u"request.error.missing");
    case RequestFailure::Busy:
        return language.t(u"request.error.busy");
    case RequestFailure::Refused:
        return AppLanguageStore::fillPlaceholders(language.t(u"request.error.refused"), {status});
    case RequestFailure::ServiceFault:
        return AppLanguageStore::fillPlaceholders(language.t(u"request.error.serviceFault"), {status});
    case RequestFailure::Unreadable:
    case RequestFailure::TooLarge:
        return language.t(u"compose.error.unreadable");
    // Named instead of covered by a default, so that a compiler that checks enum switches can
    // point out a kind without a sentence.
    case RequestFailure::NotSent:
    case RequestFailure::Other:
        break;
    }
    return language.t(u"compose.error.failed");
}

} // namespace murmela
