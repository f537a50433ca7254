#pragma once

#include <exception>
#include <optional>

#include <QString>

namespace murmela {

// Why an assistant request failed, as the screens tell it; the first two stay on screen.
enum class SelfErrorKind { disabled, trainingOptOut, unauthorized, unavailable, generic };

// The one classification of the assistant's failures into banners. The service's refusals carry
// no structure beyond their text, so the kind is read from fixed phrases in it. Pure functions.
namespace SelfApiErrors {

// The error's own text when it has one, else what the error says of itself.
QString message(const std::exception &error);
// The first kind whose phrases the lower-cased message holds: "self disabled"/"compose disabled",
// then "training opt"/"opt-out"/"opt out", then "unauthorized"/"401", then "brief unavailable"/
// "503"; anything else is generic.
SelfErrorKind classify(const std::exception &error);
SelfErrorKind classify(const QString &message);
// The banner text in the UI language; `detail` fills the generic text only (the unknown-detail
// text when absent or empty). Main thread: it reads the shared language store.
QString body(SelfErrorKind kind, const std::optional<QString> &detail = std::nullopt);
// A failed request in a plain sentence of the UI language for a section: never the service's
// body, which may echo what was sent; the status alone is logged. Beyond the assistant's own
// refusals (turned off, opted out, signed out, not offered) it reads as requestFailureText. Main thread.
QString failureText(const std::exception &error);
// The same sentence without the log line, for a caller that logs the failure in its own words;
// `unauthorizedKey` names the feature a refused sign-in is needed for.
QString plainFailureText(const std::exception &error, QStringView unauthorizedKey = u"self.error.unauthorized");
// What a log line may say of a failed request: where it came from and its status or transport
// code, never the service's body, which may echo what was sent.
QString logText(const std::exception &error);
// The kind to show after a new failure, given the one shown (or none): a sticky kind that comes
// always wins and one shown stays; a generic failure never raises a banner by itself.
// Whether the service may have taken a request that failed with `error`: a transport failure
// after the connection was made, a failure on the service's side (5xx, a time-out status) or an
// answer that could not be read; not a refusal, nor a request that never reached it.
bool mayHaveArrived(const std::exception &error);

std::optional<SelfErrorKind> merge(std::optional<SelfErrorKind> block, SelfErrorKind incoming);

} // namespace SelfApiErrors

} // namespace murmela
