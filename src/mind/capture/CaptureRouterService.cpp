/*
 * Fetches the account's capture preferences over HTTP and picks the rule that fits a dictated
 * text. loadPrefs() answers from a process-wide cache while it is fresh, and when a request fails
 * it returns the last good copy, or the disabled preferences if there is none. matchRules() works
 * only on the rules it is handed and touches no cache.
 */
#include "mind/capture/CaptureRouterService.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mind/MindHttp.h"

namespace murmela::CaptureRouterService {

namespace {

struct PrefsCache
{
    std::optional<CaptureRouterPrefs> prefs;
    QDateTime at;
};

PrefsCache &cache()
{
    static PrefsCache value;
    return value;
}

CaptureRouterPrefs fallback()
{
    return cache().prefs.value_or(CaptureRouterPrefs::disabled());
}

QList<CaptureRule> decodeRules(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QList<CaptureRule> rules;
    for (const QJsonValue &item : value.toArray()) {
        auto rule = item.isObject() ? json::decode<CaptureRule>(item.toObject()) : std::nullopt;
        // One malformed rule empties the list: routing by a partial list would guess.
        if (!rule)
            return {};
        rules.append(std::move(*rule));
    }
    return rules;
}

} // namespace

void resetCache()
{
    // The cache is not keyed by address or token, so this is what makes the next load ask the
    // server again. It also drops the copy that failed loads fall back to.
    cache() = {};
}

QCoro::Task<CaptureRouterPrefs> loadPrefs(QString baseURL, QString token, QDateTime now)
{
    PrefsCache &cached = cache();
    // secsTo() is negative when the clock has been set back and would pass the age test, so the
    // last condition rejects a copy stamped in the future.
    if (cached.prefs && cached.at.isValid() && cached.at.secsTo(now) < kCacheSeconds && cached.at <= now)
        co_return *cached.prefs;
    const QUrl url = MindHttp::address(MindHttp::joined(baseURL, QStringLiteral("/sync/preferences")));
    if (!url.isValid())
        co_return fallback();
    MindHttp::Exchange exchange;
    exchange.url = url;
    exchange.token = token;
    MindHttp::Reply reply;
    try {
        reply = co_await MindHttp::exchange(std::move(exchange));
    } catch (const std::exception &) {
        // A failure leaves the cached time as it was, so the next call after expiry tries the
        // server again.
        co_return fallback();
    }
    if (reply.status != 200)
        co_return fallback();
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        co_return fallback();
    const QJsonObject object = document.object();
    CaptureRouterPrefs prefs;
    prefs.enabled = object.value(QStringLiteral("mind_capture_enabled")).toBool(false);
    prefs.dictationAuto = object.value(QStringLiteral("mind_capture_dictation_auto")).toBool(false);
    prefs.defaultNotebookID = object.value(QStringLiteral("mind_capture_default_notebook_id")).toString().trimmed();
    prefs.rules = decodeRules(object.value(QStringLiteral("mind_capture_rules")));
    cached.prefs = prefs;
    cached.at = now;
    co_return prefs;
}

bool appIDMatches(const QString &pattern, const QString &appID)
{
    const QString wanted = pattern.trimmed();
    const QString id = appID.trimmed();
    if (wanted.isEmpty() || wanted == QLatin1String("*"))
        return true;
    // Only a trailing star is a wildcard: "com.app.*" matches "COM.App.mail", while "a*b" is
    // compared literally.
    if (wanted.endsWith(QLatin1Char('*')))
        return id.toLower().startsWith(wanted.chopped(1).toLower());
    return wanted.compare(id, Qt::CaseInsensitive) == 0;
}

std::optional<CaptureRule> matchRules(const QList<CaptureRule> &rules, const QString &text, const QString &appID)
{
    QList<CaptureRule> eligible;
    for (const CaptureRule &rule : rules) {
        if (rule.enabled && rule.eventKind == QLatin1String("dictation") && !rule.notebookID.isEmpty())
            eligible.append(rule);
    }
    // Lower numbers win, and the stable sort keeps list order between equals: priorities 5, 1, 5
    // are tried as 1, first 5, second 5.
    std::stable_sort(eligible.begin(), eligible.end(),
        [](const CaptureRule &a, const CaptureRule &b) { return a.priority < b.priority; });
    const QString lowered = text.toLower();
    for (const CaptureRule &rule : eligible) {
        if (!appIDMatches(rule.appID.value_or(QString()), appID))
            continue;
        const QString keyword = rule.keyword.value_or(QString()).trimmed();
        // A rule without a keyword takes every text. Otherwise the keyword may sit inside a word,
        // so "art" matches "Start".
        if (keyword.isEmpty() || lowered.contains(keyword.toLower()))
            return rule;
    }
    return std::nullopt;
}

} // namespace murmela::CaptureRouterService
