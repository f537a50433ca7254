#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// One capture rule as the service stores it; only dictation rules are acted on here.
struct CaptureRule
{
    QString id;
    qint64 priority = 0;
    bool enabled = false;
    QString eventKind;
    // An application pattern: empty or "*" for any, a trailing "*" for a prefix, else the id.
    std::optional<QString> appID;
    std::optional<QString> keyword;
    std::optional<QString> meetingTemplate;
    std::optional<QString> noteTag;
    std::optional<QString> folderID;
    QString notebookID;
    std::optional<QString> dedup;
    std::optional<bool> previewBeforeIngest;

    bool operator==(const CaptureRule &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using R = CaptureRule;
        return std::tuple {field("id", &R::id), field("priority", &R::priority), field("enabled", &R::enabled),
            field("event_kind", &R::eventKind), field("app_id", &R::appID), field("keyword", &R::keyword),
            field("meeting_template", &R::meetingTemplate), field("note_tag", &R::noteTag),
            field("folder_id", &R::folderID), field("notebook_id", &R::notebookID), field("dedup", &R::dedup),
            field("preview_before_ingest", &R::previewBeforeIngest)};
    }
};

// The capture-routing preferences of the account.
struct CaptureRouterPrefs
{
    bool enabled = false;
    bool dictationAuto = false;
    QString defaultNotebookID;
    QList<CaptureRule> rules;

    bool operator==(const CaptureRouterPrefs &) const = default;

    static CaptureRouterPrefs disabled() { return {}; }
};

// The user's capture preferences, read from the service and kept for 300 s, and the rule that
// files a dictation. Main thread.
namespace CaptureRouting {

inline constexpr qint64 kCacheSeconds = 300;

// Never fails: a failed read gives the last preferences read, however old, else all off.
QCoro::Task<CaptureRouterPrefs> loadPrefs(
    QString baseURL, QString token, QDateTime now = QDateTime::currentDateTimeUtc());
// Forgets the preferences read so far.
void resetCache();

bool appIDMatches(const QString &pattern, const QString &appID);
// The first enabled dictation rule with a notebook, by priority (stable), whose app pattern and
// keyword (a case-insensitive substring; blank matches all) fit.
std::optional<CaptureRule> matchRules(const QList<CaptureRule> &rules, const QString &text, const QString &appID);

// What the user is shown before a routed dictation is saved: a notice of the given seconds
// (`done` once it has been shown), or a confirm dialog that answers once.
struct CaptureDecision
{
    bool confirmed = false;
    QString sourceTitle; // trimmed; may be empty
    bool dontAskAgain = false;

    bool operator==(const CaptureDecision &) const = default;
};

struct CaptureRoutingUI
{
    std::function<void(
        QString snippet, QString matchedBy, QString notebookTitle, double seconds, std::function<void()> done)>
        notice;
    std::function<void(QString notebookTitle, QString matchedBy, QString snippet, QString suggestedTitle,
        QString ruleID, bool allowDontAsk, std::function<void(CaptureDecision)> answered)>
        confirm;
};

// Files a delivered dictation into the notebook of the first matching rule, else the default
// notebook, after the notice or the confirm dialog, through the capture ingest. True when the
// capture was saved or queued.
QCoro::Task<bool> routeDictation(QString polished, QString appID, QString baseURL, QString token, CaptureRoutingUI ui);

// The notebook's title in the account's list, else the id itself.
QCoro::Task<QString> resolveNotebookTitle(QString notebookID, QString baseURL, QString token);

inline constexpr int kSnippetLength = 120;

} // namespace CaptureRouting

// The confirm dialog's helpers: the per-rule flag that skips it and the suggested source title.
namespace CaptureRouterPreview {

inline constexpr const char *kSkipPreviewPrefix = "murmela.capture.skipPreview.";

bool shouldSkipConfirm(const QString &ruleID);
void rememberDontAsk(const QString &ruleID);
// The first non-empty line of the trimmed text, cut to 80 characters and "…"; the untitled
// source's title for a blank text.
QString suggestedTitle(const QString &text);

} // namespace CaptureRouterPreview

} // namespace murmela
