/*
 * Turns a thrown request failure into a kind, a sentence for the user, a log line that carries no
 * service text, and the banner to keep on screen. The kind comes from phrases in the error's text,
 * while plainFailureText also looks at the transport code, the error's domain and its status, in
 * that order. failureText takes its sentence from plainFailureText and adds only the decision to
 * log. No state is kept here; the sentences come from the shared language store at each call.
 */
#include "self/errors/SelfApiErrors.h"

#include <initializer_list>

#include "account/UrlError.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::SelfApiErrors {

namespace {

// The search is case-sensitive, so phrases must be written in lower case to match the text
// classify has lowered.
bool holdsAny(const QString &text, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases) {
        if (text.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// The kinds that merge lets a later, milder failure neither replace nor clear.
bool sticky(SelfErrorKind kind)
{
    return kind == SelfErrorKind::disabled || kind == SelfErrorKind::trainingOptOut;
}

} // namespace

QString message(const std::exception &error)
{
    // An Error with an empty message falls through to what(), so classify still has some text to
    // read.
    if (const auto *own = dynamic_cast<const Error *>(&error); own && !own->message().isEmpty())
        return own->message();
    return QString::fromUtf8(error.what());
}

SelfErrorKind classify(const std::exception &error)
{
    return classify(message(error));
}

SelfErrorKind classify(const QString &message)
{
    const QString text = message.toLower();
    // The order decides when a text holds phrases of several kinds: "Self disabled (401)" is
    // disabled, not unauthorized, because this test comes first.
    if (holdsAny(text, {"self disabled", "compose disabled"}))
        return SelfErrorKind::disabled;
    if (holdsAny(text, {"training opt", "opt-out", "opt out"}))
        return SelfErrorKind::trainingOptOut;
    if (holdsAny(text, {"unauthorized", "401"}))
        return SelfErrorKind::unauthorized;
    if (holdsAny(text, {"brief unavailable", "503"}))
        return SelfErrorKind::unavailable;
    return SelfErrorKind::generic;
}

QString body(SelfErrorKind kind, const std::optional<QString> &detail)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    switch (kind) {
    case SelfErrorKind::disabled:
        return language.t(u"self.error.disabledHint");
    case SelfErrorKind::trainingOptOut:
        return language.t(u"self.error.trainingOptOutHint");
    case SelfErrorKind::unauthorized:
        return language.t(u"self.error.unauthorized");
    case SelfErrorKind::unavailable:
        return language.t(u"self.error.briefUnavailable");
    case SelfErrorKind::generic:
        break;
    }
    const QString shown = detail && !detail->isEmpty() ? *detail : language.t(u"self.error.unknownDetail");
    return AppLanguageStore::fillPlaceholders(language.t(u"self.error.generic"), {shown});
}

QString failureText(const std::exception &error)
{
    // The service's body may echo what was sent and is no text for the user: the status goes to
    // the log, a plain sentence to the section. The assistant's own refusals and an answer that
    // did not decode are told without a log line.
    const auto *own = dynamic_cast<const Error *>(&error);
    const SelfErrorKind kind = classify(error);
    const bool told = !UrlError::codeOf(error)
        && (kind == SelfErrorKind::disabled || kind == SelfErrorKind::trainingOptOut
            || (own && own->domain() == QLatin1String("json")));
    if (!told)
        MurmelaLog::error(QStringLiteral("Self request failed: ") + logText(error));
    return plainFailureText(error);
}

QString plainFailureText(const std::exception &error, QStringView unauthorizedKey)
{
    // Transport failures leave before classify, so a phrase in their text cannot turn them into a
    // refusal.
    if (UrlError::codeOf(error))
        return requestFailureText(error);
    const SelfErrorKind kind = classify(error);
    if (kind == SelfErrorKind::disabled || kind == SelfErrorKind::trainingOptOut)
        return body(kind, std::nullopt);
    const auto *own = dynamic_cast<const Error *>(&error);
    // Must stay ahead of the status tests: the code of a decoding error is not an HTTP status and
    // must not be compared with 401 or 404.
    if (own && own->domain() == QLatin1String("json"))
        return requestFailureText(error);
    const int status = own ? own->code() : 0;
    // Either sign is enough. A 401 whose body says only "token expired" classifies as generic but
    // is caught by its status.
    if (status == 401 || kind == SelfErrorKind::unauthorized)
        return AppLanguageStore::shared().t(unauthorizedKey);
    if (status == 404 || status == 405 || status == 501)
        return AppLanguageStore::shared().t(u"self.error.notOffered");
    return requestFailureText(error);
}

QString logText(const std::exception &error)
{
    if (const std::optional<UrlError::Code> code = UrlError::codeOf(error))
        return QStringLiteral("transport code %1").arg(int(*code));
    // Gives for example "GraphClient status 503"; the error's message is left out on purpose,
    // since it can hold the service's body.
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return QStringLiteral("%1 status %2").arg(own->domain()).arg(own->code());
    return QStringLiteral("an unexpected error");
}

std::optional<SelfErrorKind> merge(std::optional<SelfErrorKind> block, SelfErrorKind incoming)
{
    // Tested before the shown kind, so a new sticky kind replaces an old one: disabled followed by
    // trainingOptOut shows trainingOptOut, while disabled followed by unavailable stays disabled.
    if (sticky(incoming))
        return incoming;
    if (block && sticky(*block))
        return block;
    // Returns what was shown, which may be none: unauthorized followed by generic stays
    // unauthorized.
    if (incoming == SelfErrorKind::generic)
        return block;
    return incoming;
}

bool mayHaveArrived(const std::exception &error)
{
    const RequestFailure failure = requestFailure(error);
    // A transport failure of no known kind came after the request may have gone.
    if (failure == RequestFailure::Other)
        return UrlError::codeOf(error).has_value();
    return murmela::mayHaveArrived(failure);
}

} // namespace murmela::SelfApiErrors
