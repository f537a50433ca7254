/*
 * Reads the stored voice profile, asks the service to generate a new one, and builds the digest
 * that generation needs. fetch() and generate() share the request setup and differ in path, method
 * and body. buildGenerateInput() sends nothing: it combines a summary with local samples, events
 * and history, and its result is meant to be passed to generate().
 */
#include "insights/client/InsightsVoiceService.h"

#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "insights/analytics/InsightsVoiceAnalytics.h"
#include "storage/LocalDatabase.h"

namespace murmela::InsightsVoiceService {

namespace {

// Both callers run this inside their coroutine and before the exchange, so a bad address sends
// nothing and its error surfaces when their task is awaited.
AccountHttp::Request request(const QString &baseURL, const QString &path, QString token)
{
    AccountHttp::Request request;
    request.url = AccountHttp::appended(baseURL, path);
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The service address is not valid."));
    request.bearerToken = std::move(token);
    request.timeoutMs = kTimeoutMs;
    return request;
}

// Each statistic has its own window: up to 2000 events for the hour and application, 50 history
// entries for the most used word and 30 for the most corrected one.
constexpr int kEventLimit = 2000;
constexpr int kUsedHistory = 50;
constexpr int kCorrectedHistory = 30;

} // namespace

QCoro::Task<InsightsVoiceState> fetch(QString baseURL, QString token)
{
    auto exchange = AccountHttp::exchange(request(baseURL, QStringLiteral("/insights/voice"), std::move(token)));
    const AccountHttp::Reply reply = co_await exchange;
    if (reply.status != 200)
        throw UrlError(UrlError::Code::badServerResponse, QString());
    co_return AccountHttp::decodeBody<InsightsVoiceState>(reply.body);
}

QCoro::Task<InsightsVoiceProfile> generate(QString baseURL, QString token, InsightsVoiceGenerateInput input)
{
    AccountHttp::Request post = request(baseURL, QStringLiteral("/insights/voice/generate"), std::move(token));
    post.method = "POST";
    post.jsonBody = QJsonDocument(json::encode(input)).toJson(QJsonDocument::Compact);
    auto exchange = AccountHttp::exchange(std::move(post));
    const AccountHttp::Reply reply = co_await exchange;
    // Checked before decoding, so an error reply is reported as a bad response and not as a
    // malformed profile.
    if (reply.status != 200)
        throw UrlError(UrlError::Code::badServerResponse, QString());
    co_return AccountHttp::decodeBody<InsightsVoiceProfile>(reply.body);
}

InsightsVoiceGenerateInput buildGenerateInput(const InsightsSummary &summary, Sources sources)
{
    // Sources is taken by value, so filling its empty entries leaves the caller's object
    // unchanged. Each entry is replaced on its own, so a caller may supply one and leave the rest
    // to the database.
    if (!sources.polishedSamples)
        sources.polishedSamples = [](int limit) { return LocalDatabase::shared().polishedSamplesForVoice(limit); };
    // This entry takes no limit argument, so the default reader fixes it itself.
    if (!sources.events)
        sources.events = [] { return LocalDatabase::shared().insightsEvents(kEventLimit); };
    if (!sources.history)
        sources.history = [](int limit) { return LocalDatabase::shared().recentHistory(limit); };
    InsightsVoiceGenerateInput input;
    // The total and the categories follow the summary's period, while the statistics below follow
    // their own windows, so the two need not add up.
    input.totalWords = summary.totalWords;
    input.samples = sources.polishedSamples(kSampleLimit);
    for (const InsightsCategorySlice &slice : summary.categoryBreakdown)
        input.categories.append({slice.category, slice.words});
    // Read once, so the hour and the application are drawn from the same events.
    const QList<InsightsSessionEvent> events = sources.events();
    input.peakHour = InsightsVoiceAnalytics::peakHour(events);
    input.topApp = InsightsVoiceAnalytics::topAppName(events);
    // The history source is called twice, first for 50 entries and then for 30; a replacement has
    // to honour the limit it is given.
    input.mostUsedWord = InsightsVoiceAnalytics::mostUsedWord(sources.history(kUsedHistory));
    input.mostCorrectedWord = InsightsVoiceAnalytics::mostCorrectedWord(sources.history(kCorrectedHistory));
    input.locale = toRaw(AppLanguageStore::shared().current());
    return input;
}

} // namespace murmela::InsightsVoiceService
