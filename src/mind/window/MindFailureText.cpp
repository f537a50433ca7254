#include "mind/window/MindFailureText.h"

#include <optional>

#include "account/UrlError.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"

namespace murmela {

namespace {

// The key of the sentence for `error`; none for an error of this application's own, whose text
// is already one in the UI language.
std::optional<QStringView> keyFor(const std::exception &error)
{
    if (const std::optional<UrlError::Code> code = UrlError::codeOf(error)) {
        switch (requestFailure(error)) {
        case RequestFailure::NotReached:
            return u"mind.error.offline";
        // Sent, and no answer: Mind may have it.
        case RequestFailure::NoAnswer:
            return u"mind.error.noAnswer";
        case RequestFailure::TimedOut:
            return u"mind.error.timedOut";
        // Over the size cap the client reads: no update makes it fit.
        case RequestFailure::TooLarge:
            return u"mind.error.tooLarge";
        case RequestFailure::Unreadable:
            return u"mind.error.unreadable";
        // The client refused to build the request (an identifier it will not put in a path).
        case RequestFailure::NotSent:
            return *code == UrlError::Code::badURL ? u"mind.error.notSent" : u"mind.error.failed";
        default:
            return u"mind.error.failed";
        }
    }
    // A source's own reason for failing is the service's word to the user.
    if (dynamic_cast<const MindClient::SourceFailedError *>(&error))
        return std::nullopt;
    // A studio job the service gave up on: its reason is the service's own.
    if (const auto *job = dynamic_cast<const MindClient::ArtifactJobTerminalError *>(&error)) {
        return job->errorCase() == MindClient::ArtifactJobTerminalError::Case::TimedOut ? u"mind.error.timedOut"
                                                                                        : u"mind.studio.jobFailed";
    }
    const auto *own = dynamic_cast<const Error *>(&error);
    if (!own)
        return u"mind.error.failed";
    // The records' decoder: a reply that came but could not be read.
    if (own->domain() == QLatin1String("json"))
        return u"mind.error.unreadable";
    if (own->domain() != QLatin1String(MindClient::kErrorDomain))
        return std::nullopt;
    const int status = own->code();
    if (status == 401)
        return u"mind.error.signedOut";
    if (status == 403)
        return u"mind.error.forbidden";
    // The service gives the same answer for a record deleted elsewhere and for an address it does
    // not serve; the caller that knows which says so with mindGoneText().
    if (status == 404 || status == 410)
        return u"mind.error.missing";
    if (status == 408 || status == 504)
        return u"mind.error.timedOut";
    if (status == 429 || status == 503)
        return u"mind.error.busy";
    if (status >= 400 && status < 500)
        return u"mind.error.refused";
    // 5xx, and the error event of an answer's stream (-1).
    return u"mind.error.service";
}

} // namespace

bool mindIsGone(const std::exception &error)
{
    const auto *own = dynamic_cast<const Error *>(&error);
    return own && own->domain() == QLatin1String(MindClient::kErrorDomain)
        && (own->code() == 404 || own->code() == 410);
}

QString mindGoneText()
{
    return AppLanguageStore::shared().t(u"mind.error.notFound");
}

QString mindFailureText(const std::exception &error, const QString &context)
{
    MurmelaLog::error(context + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    const std::optional<QStringView> key = keyFor(error);
    if (key)
        return AppLanguageStore::shared().t(*key);
    const QString own = describe(error);
    return own.trimmed().isEmpty() ? AppLanguageStore::shared().t(u"mind.error.failed") : own;
}

} // namespace murmela
