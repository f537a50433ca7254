#pragma once

#include <optional>

#include <QNetworkReply>
#include <QString>

#include "base/Error.h"

namespace murmela {

// A failure of the URL-loading layer (no HTTP answer, or an answer the caller refuses), in the
// transport codes that retry decisions are made on. Domain "URLError", code the Code value.
class UrlError final : public Error
{
public:
    enum class Code {
        unknown = 1,
        cancelled,
        timedOut,
        cannotConnectToHost,
        networkConnectionLost,
        notConnectedToInternet,
        dnsLookupFailed,
        cannotFindHost,
        cannotLoadFromNetwork,
        secureConnectionFailed,
        badURL,
        badServerResponse,
        // Refused by the service's policy (a single sign-on region refusal).
        noPermissionsToReadFile,
        // An answer whose body cannot be taken as the content asked for (an image that does not decode).
        cannotDecodeContentData,
        // The service does not offer what was asked for (501).
        resourceUnavailable,
        // The storage behind an upload address refused the bytes.
        cannotWriteToFile,
        // An answer larger than the client reads whole.
        dataLengthExceedsMaximum,
        // An answer that ended before it said what it had to (an event stream without its answer).
        cannotParseResponse,
    };

    static constexpr const char *kDomain = "URLError";

    UrlError(Code code, const QString &message);

    Code urlCode() const noexcept { return m_urlCode; }

    // The transport code of a failed reply. Qt reports a transfer time-out and an abort alike
    // (OperationCanceledError), so the caller says whether its own time limit fired.
    static Code codeFor(QNetworkReply::NetworkError error, bool timeLimitFired);
    // The code of `error` when it is a UrlError.
    static std::optional<Code> codeOf(const std::exception &error);
    // Whether `code` says the service could not be reached (no network, no host, a dropped or
    // refused connection), as opposed to an answer that came.
    static bool isUnreachable(Code code);

private:
    Code m_urlCode;
};

// What a client knows of a failed request; each kind is told in one sentence of its own.
enum class RequestFailure {
    // Nothing went out: the client refused to build it, or it was cancelled.
    NotSent,
    // No connection to the service: nothing reached it.
    NotReached,
    // Sent, and the connection ended before an answer: the service may have it.
    NoAnswer,
    // Sent, and no answer within the time limit: the service may have it.
    TimedOut,
    // Refused by the service, which says so by its status.
    SignIn,
    Forbidden,
    Missing,
    Busy,
    Refused,
    // The service failed on its side (5xx): it may have done part of it.
    ServiceFault,
    // An answer came that could not be read: the service had the request.
    Unreadable,
    // Larger than the client reads.
    TooLarge,
    // Not a failure of the request.
    Other,
};

// The kind of `error`: a transport code, an answer whose body did not decode (domain "json") or
// an HTTP status (HttpStatusError).
RequestFailure requestFailure(const std::exception &error);
// The HTTP status of `error` when the service refused the request with one.
std::optional<int> refusalStatus(const std::exception &error);
// Whether the service may hold the request `error` ended: it was sent and no refusal came back.
bool mayHaveArrived(RequestFailure failure);

// A failed request in one plain sentence of the UI language, by its kind: not reached, reached
// without an answer, refused (with what to do), answer unreadable. Never the error's own text,
// which may echo the service's body and so what was sent. Main thread: it reads the shared
// language store.
QString requestFailureText(const std::exception &error);

} // namespace murmela
