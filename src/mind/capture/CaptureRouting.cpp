/*
 * Sends a finished dictation to a notebook chosen by the account's capture rules, or to its
 * default notebook. routeDictation() drives the flow: load the preferences, match a rule, look up
 * the notebook's title, confirm with the user or show a notice, then hand the text to the ingest.
 * The preferences come from a process-wide cache that outlives failed requests, and the "don't ask
 * again" answers are kept per rule in user defaults. Nothing is saved until the confirmation or
 * the notice has reported back.
 */
#include "mind/capture/CaptureRouting.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QRegularExpression>

#include "base/Latch.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindHttp.h"
#include "mind/capture/MindCaptureIngest.h"

namespace murmela::CaptureRouting {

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
    // The last good copy is returned however old it is, so a failed request does not switch
    // routing off. Before the first success the result is the disabled preferences.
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
    cache() = {};
}

QCoro::Task<CaptureRouterPrefs> loadPrefs(QString baseURL, QString token, QDateTime now)
{
    // The reference stays valid across the co_await below because the cache is a function-local
    // static.
    PrefsCache &cached = cache();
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
        auto pendingExchange = MindHttp::exchange(std::move(exchange));
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &) {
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
    // The stamp is the time the call was given, not the time the reply arrived, so the request's
    // duration counts towards the copy's age.
    cached.at = now;
    co_return prefs;
}

bool appIDMatches(const QString &pattern, const QString &appID)
{
    const QString wanted = pattern.trimmed();
    const QString id = appID.trimmed();
    if (wanted.isEmpty() || wanted == QLatin1String("*"))
        return true;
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
    // matchRules() returns the first fit, so this order decides between overlapping rules: the
    // lowest priority number goes first, and equal ones keep their order in the account's list.
    std::stable_sort(eligible.begin(), eligible.end(),
        [](const CaptureRule &a, const CaptureRule &b) { return a.priority < b.priority; });
    const QString lowered = text.toLower();
    for (const CaptureRule &rule : eligible) {
        if (!appIDMatches(rule.appID.value_or(QString()), appID))
            continue;
        const QString keyword = rule.keyword.value_or(QString()).trimmed();
        if (keyword.isEmpty() || lowered.contains(keyword.toLower()))
            return rule;
    }
    return std::nullopt;
}

QCoro::Task<QString> resolveNotebookTitle(QString notebookID, QString baseURL, QString token)
{
    try {
        auto pendingListNotebooks = MindClient::listNotebooks(baseURL, token);
        const MindClient::ListResponse list = co_await std::move(pendingListNotebooks);
        for (const MindClient::Notebook &notebook : list.items) {
            if (notebook.id == notebookID)
                co_return notebook.title;
        }
    } catch (const std::exception &) {
    }
    // The title is only for display, so a failed listing or an unlisted notebook shows the id and
    // the routing goes on.
    co_return notebookID;
}

QCoro::Task<bool> routeDictation(QString polished, QString appID, QString baseURL, QString token, CaptureRoutingUI ui)
{
    auto pendingLoadPrefs = loadPrefs(baseURL, token);
    const CaptureRouterPrefs prefs = co_await std::move(pendingLoadPrefs);
    // Both switches must be on. False here, as at the other early returns, means that nothing was
    // handed to the ingest.
    if (!prefs.enabled || !prefs.dictationAuto)
        co_return false;
    const QString text = polished.trimmed();
    if (text.isEmpty())
        co_return false;
    const QString snippet = text.size() <= kSnippetLength ? text : text.left(kSnippetLength) + QStringLiteral("…");
    QString notebookID;
    QString ruleID;
    QString matchedBy;
    bool preview = false;
    // A matching rule takes precedence over the default notebook. Only a rule can ask for a
    // preview; the default route leaves `preview` false and `ruleID` empty.
    if (const auto rule = matchRules(prefs.rules, text, appID)) {
        notebookID = rule->notebookID;
        ruleID = rule->id;
        matchedBy = QStringLiteral("rule");
        preview = rule->previewBeforeIngest.value_or(false);
    } else if (!prefs.defaultNotebookID.isEmpty()) {
        notebookID = prefs.defaultNotebookID;
        matchedBy = QStringLiteral("default");
    }
    if (notebookID.isEmpty())
        co_return false;
    auto pendingResolveNotebookTitle = resolveNotebookTitle(notebookID, baseURL, token);
    const QString title = co_await std::move(pendingResolveNotebookTitle);
    const QString suggested = CaptureRouterPreview::suggestedTitle(polished);
    QString sourceTitle = suggested;
    // A rule whose confirmation is skipped, or a caller that supplies no confirm callback, drops
    // to the notice branch. With neither callback the save starts at once.
    if (preview && !CaptureRouterPreview::shouldSkipConfirm(ruleID) && ui.confirm) {
        // The latch and the answer are shared with the callback, so they stay alive however long
        // the UI holds on to it. The coroutine resumes only when the callback runs, so the UI must
        // answer on a cancel as well.
        auto latch = std::make_shared<Latch>();
        auto decision = std::make_shared<CaptureDecision>();
        ui.confirm(
            title, matchedBy, snippet, suggested, ruleID, !ruleID.isEmpty(), [latch, decision](CaptureDecision answer) {
                // Only the first answer counts; a later call must not overwrite the decision
                // already being acted on.
                if (!latch->isFired())
                    *decision = std::move(answer);
                latch->fire();
            });
        auto pendingWait = latch->wait();
        co_await std::move(pendingWait);
        if (!decision->confirmed)
            co_return false;
        // This comes after the confirmed test, so declining with "don't ask again" ticked stores
        // nothing and the rule asks again next time.
        if (decision->dontAskAgain)
            CaptureRouterPreview::rememberDontAsk(ruleID);
        // An emptied title field keeps the suggested title.
        if (!decision->sourceTitle.isEmpty())
            sourceTitle = decision->sourceTitle;
    } else if (ui.notice) {
        auto latch = std::make_shared<Latch>();
        ui.notice(snippet, matchedBy, title, 2.0, [latch] { latch->fire(); });
        // The save starts once the user has seen where the words go.
        auto pendingWait = latch->wait();
        co_await std::move(pendingWait);
    }
    MindCaptureRequest request;
    request.source = MindCaptureRequest::Source::DictationRoute;
    request.action = MindCaptureRequest::Action::SaveText;
    request.text = text;
    request.notebookID = notebookID.trimmed();
    request.sourceTitle = sourceTitle.trimmed();
    if (!ruleID.isEmpty())
        request.ruleID = ruleID.trimmed();
    // The fallback is set only when it differs from the target. A rule for notebook A with default
    // B passes B; a dictation routed to B by default passes none.
    if (!prefs.defaultNotebookID.isEmpty() && prefs.defaultNotebookID != notebookID)
        request.fallbackNotebookID = prefs.defaultNotebookID;
    auto pendingIngest = MindCaptureIngest::ingest(request);
    const MindCaptureIngest::SaveResult result = co_await std::move(pendingIngest);
    // A queued save counts as routed too; other outcomes return false.
    co_return result.outcome == MindCaptureIngest::Outcome::Saved
        || result.outcome == MindCaptureIngest::Outcome::Queued;
}

} // namespace murmela::CaptureRouting

namespace murmela::CaptureRouterPreview {

namespace {

QString skipKey(const QString &ruleID)
{
    // Trimming makes " r1 " and "r1" share one key, so reading and writing agree.
    return QLatin1String(kSkipPreviewPrefix) + ruleID.trimmed();
}

} // namespace

bool shouldSkipConfirm(const QString &ruleID)
{
    // A blank id would give the bare prefix as its key, shared by all routes without a rule, so it
    // is neither stored nor looked up.
    return !ruleID.trimmed().isEmpty() && UserDefaults::shared().boolValue(skipKey(ruleID));
}

void rememberDontAsk(const QString &ruleID)
{
    if (!ruleID.trimmed().isEmpty())
        UserDefaults::shared().setValue(skipKey(ruleID), true);
}

QString suggestedTitle(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return AppLanguageStore::shared().t(u"mind.untitledSource");
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    // The text is already trimmed and empty pieces are skipped, so the first piece has visible
    // text: "\n Buy milk\r\nEggs" gives "Buy milk".
    QString line;
    for (const QString &piece : trimmed.split(lineBreaks, Qt::SkipEmptyParts)) {
        line = piece;
        break;
    }
    // A line of exactly 80 UTF-16 units stays whole; one of 81 becomes its first 80 plus the
    // ellipsis.
    return line.size() > 80 ? line.left(80) + QStringLiteral("…") : line;
}

} // namespace murmela::CaptureRouterPreview
