/*
 * Checks a file before it is sent, sorts failures into those worth another attempt and those that
 * are final, and computes the wait between attempts. The withRetry template in the header drives
 * isRetriable() and backoff(); preflight() is not part of that loop, so a caller runs it
 * separately. Nothing here keeps state between calls.
 */
#include "mind/upload/MindUploadReliability.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QRandomGenerator>

#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::MindUploadReliability {

namespace {

QString uiText(QStringView key, const QStringList &arguments = {})
{
    const QString text = AppLanguageStore::shared().t(key);
    return arguments.isEmpty() ? text : AppLanguageStore::fillPlaceholders(text, arguments);
}

// A failure before the request could reach the service: another attempt sends nothing twice.
bool isUnreachedTransport(UrlError::Code code)
{
    switch (code) {
    case UrlError::Code::cannotFindHost:
    case UrlError::Code::cannotConnectToHost:
    case UrlError::Code::dnsLookupFailed:
    case UrlError::Code::resourceUnavailable:
    case UrlError::Code::notConnectedToInternet:
        return true;
    default:
        return false;
    }
}

// The match is case-sensitive, so the caller lower-cases the text and the words must be lower-case
// too.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(
        words.begin(), words.end(), [&](const char *word) { return text.contains(QLatin1String(word)); });
}

} // namespace

// The codes tell the errors of this domain apart: PreflightError has 1, this one 2, Cancelled 3.
OfflineError::OfflineError()
    : Error(QString::fromLatin1(kDomain), 2, uiText(u"mind.offlineReadOnly"))
{
}

Cancelled::Cancelled()
    : Error(QString::fromLatin1(kDomain), 3, uiText(u"mind.uploadQueue.cancelled"))
{
}

void preflight(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Tested before the size, because QFileInfo reports size 0 for a missing file, which would
    // then be called empty.
    if (!info.exists() || info.isDir())
        throw PreflightError(uiText(u"mind.uploadQueue.fileMissing", {name}));
    const qint64 size = info.size();
    if (size > 0 && size <= maxBytes)
        return;
    // The limit is shown in whole MiB, rounded down: 209715200 bytes reads as 200.
    if (size > 0)
        throw PreflightError(uiText(u"mind.uploadQueue.fileTooLarge", {name, QString::number(maxBytes / 1'048'576)}));
    throw PreflightError(uiText(u"mind.uploadQueue.fileEmpty", {name}));
}

bool isRetriable(const std::exception &error, bool deduplicated)
{
    // Settled by type first, so the wording of their translated messages never matters.
    if (dynamic_cast<const Cancelled *>(&error) || dynamic_cast<const PreflightError *>(&error)
        || dynamic_cast<const OfflineError *>(&error))
        return false;
    if (const auto code = UrlError::codeOf(error)) {
        if (*code == UrlError::Code::cancelled)
            return false;
        if (isUnreachedTransport(*code))
            return true;
        // Sent, and no answer: the service may have read it all.
        if (*code == UrlError::Code::timedOut || *code == UrlError::Code::networkConnectionLost)
            return deduplicated;
    }
    if (const auto *own = dynamic_cast<const Error *>(&error); own && own->domain() == QLatin1String("MindClient")) {
        // The single codes come before the ranges, which would otherwise make 408 and 429 final
        // and 503 dependent on `deduplicated`.
        const int status = own->code();
        // Not taken: the service timed the request out before it was whole, or is busy.
        if (status == 408 || status == 429 || status == 503)
            return true;
        // A failure on the service's side, after it may have kept the upload.
        if (status >= 500 && status <= 599)
            return deduplicated;
        if (status >= 400 && status <= 499)
            return false;
    }
    // Reached by errors that no code above decided. Refusing words win over passing ones:
    // "aborted: connection reset" is final even with `deduplicated`.
    const QString text = describe(error).toLower();
    if (containsAny(text, {"cancelled", "aborted", "too large", "unsupported"}))
        return false;
    return deduplicated
        && containsAny(text, {"eof", "connection reset", "broken pipe", "temporar", "timeout", "timed out"});
}

std::chrono::nanoseconds backoff(int attempt, double jitterNanoseconds)
{
    // Without jitter, attempts 1 to 4 give 0.6, 1.2, 2.4 and 4.8 s; an attempt below 1 counts as
    // 1.
    const double base = 600'000'000.0 * std::pow(2.0, std::max(attempt, 1) - 1);
    // The cap covers the jitter too, so attempt 5 (9.6 s) waits 8 s. It is applied before the
    // cast, as a huge double would not fit qint64.
    return std::chrono::nanoseconds(qint64(std::min(base + jitterNanoseconds, 8'000'000'000.0)));
}

double randomJitterNanoseconds()
{
    // 53 random bits over the closed range, so both ends can come up.
    constexpr quint64 top = (quint64(1) << 53) - 1;
    // Dropping 11 of 64 bits leaves 53, which a double holds exactly.
    const quint64 bits = QRandomGenerator::global()->generate64() >> 11;
    return 200'000'000.0 * double(bits) / double(top);
}

std::optional<QString> batchSummary(int succeeded, int failed, int cancelled)
{
    // A failure outranks a cancellation: 3 succeeded, 1 failed and 2 cancelled gives the partial
    // text with 3 and 1.
    if (failed == 0 && cancelled == 0)
        return std::nullopt;
    if (failed == 0)
        return uiText(u"mind.uploadQueue.summaryCancelled", {QString::number(cancelled), QString::number(succeeded)});
    return uiText(u"mind.uploadQueue.summaryPartial", {QString::number(succeeded), QString::number(failed)});
}

} // namespace murmela::MindUploadReliability
