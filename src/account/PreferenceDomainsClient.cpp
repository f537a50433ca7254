/*
 * Splits the settings into partial JSON objects, one per preference domain, and sends each with
 * its own PUT. There are two ways in: one builds the patches from a whole configuration and writes
 * them concurrently, the other sorts loose field keys through a routing table and writes them in
 * sequence. Both end in the same single-domain write, which reports failure as false. The only
 * state is the notes reader, kept behind a mutex, and the key map built on first use.
 */
#include "account/PreferenceDomainsClient.h"

#include <mutex>
#include <vector>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "foundation/NotifySettingsStore.h"

namespace murmela {

namespace {

using Domain = PreferenceDomain;

// One row of the routing table. The keys are string literals, so the pointers stay valid for the
// whole run and the table can be constexpr.
struct Route
{
    const char *key;
    Domain domain;
};

// Each field key once; the table gives only the domain, the value's form is the caller's.
constexpr Route kRoutes[] = {
    {"polish_mode", Domain::dictation},
    {"style_personal", Domain::dictation},
    {"style_work", Domain::dictation},
    {"style_email", Domain::dictation},
    {"style_other", Domain::dictation},
    {"auto_cleanup_level", Domain::dictation},
    {"auto_polish_enabled", Domain::dictation},
    {"punct_engine", Domain::dictation},
    {"whisper_mode_enabled", Domain::dictation},
    {"dictation_auto_detect", Domain::dictation},
    {"dictation_languages", Domain::dictation},
    {"meetings_system_audio_pref", Domain::dictation},
    {"privacy_mode", Domain::privacy},
    {"training_opt_out", Domain::privacy},
    {"history_retention_days", Domain::privacy},
    {"mind_e2e_encryption", Domain::privacy},
    {"notes_auto_folder", Domain::notes},
    {"notes_default_type", Domain::notes},
    {"reminders_target", Domain::notes},
    {"reminders_auto_from_voice", Domain::notes},
    {"mind_watch_digest", Domain::mind},
    {"mind_auto_routing", Domain::mind},
    {"mind_source_retention_days", Domain::mind},
    {"mind_environment_id", Domain::mind},
    {"mind_environment_prefs", Domain::mind},
    {"mind_capture_enabled", Domain::mind},
    {"mind_capture_dictation_auto", Domain::mind},
    {"mind_capture_meetings_auto", Domain::mind},
    {"mind_capture_notes_auto", Domain::mind},
    {"mind_capture_default_notebook_id", Domain::mind},
    {"mind_capture_rules", Domain::mind},
    {"mind_scripts_lite", Domain::mind},
    {"self_cloud_sync", Domain::self},
    {"self_companion_mode", Domain::self},
    {"self_life_enabled", Domain::self},
    {"self_life_sync_notes", Domain::self},
    {"self_life_sync_history", Domain::self},
    {"self_life_sync_meetings", Domain::self},
    {"self_life_history_days", Domain::self},
    {"self_email_brief", Domain::self},
    {"self_brief_daily", Domain::self},
    {"self_brief_notify", Domain::self},
    {"self_brief_weekly", Domain::self},
    {"self_life_daily_ritual", Domain::self},
    {"self_life_monthly_ritual", Domain::self},
    {"self_life_ritual_notify", Domain::self},
    {"self_persona_evolution", Domain::self},
    {"self_insight_refine", Domain::self},
    {"self_context_calendar", Domain::self},
    {"self_context_mail", Domain::self},
    {"self_context_slack", Domain::self},
    {"self_context_github", Domain::self},
    {"self_email_graph_extract", Domain::self},
    {"ui_theme", Domain::ui},
    {"insights_email_digest", Domain::ui},
    {"notify_pressure", Domain::notify},
    {"notify_quiet_start", Domain::notify},
    {"notify_quiet_end", Domain::notify},
    {"update_policy", Domain::notify},
    {"notify_categories", Domain::notify},
};

// The installed notes reader together with the mutex that guards it; the reader is touched only
// with the mutex held.
struct NotesReaderSlot
{
    std::mutex mutex;
    PreferenceDomainsClient::NotesPreferencesReader reader;
};

// A function-local static is built on first use, with thread-safe initialisation, so the reader
// can be installed without depending on the order in which global objects are constructed.
NotesReaderSlot &notesReaderSlot()
{
    static NotesReaderSlot slot;
    return slot;
}

// One domain's write with the patch built inside the task, from its own copy of the settings.
QCoro::Task<bool> pushDomain(Domain domain, AppConfig config, QString mindEnvironmentID, QString baseURL, QString token)
{
    // The patch is a temporary moved into putDomain's by-value parameter, so it lives in that
    // coroutine's own frame and outlasts this expression while the request is pending.
    auto pendingPutDomain = PreferenceDomainsClient::putDomain(
        domain, PreferenceDomainsClient::domainPatch(domain, config, mindEnvironmentID), baseURL, token);
    co_return co_await std::move(pendingPutDomain);
}

} // namespace

void PreferenceDomainsClient::setNotesPreferencesReader(NotesPreferencesReader reader)
{
    // Replacing the reader waits for a copy being taken in notesPatch, but not for a call already
    // running on such a copy. An old reader can therefore still be executing after this returns.
    // Passing an empty function uninstalls the reader.
    std::lock_guard lock(notesReaderSlot().mutex);
    notesReaderSlot().reader = std::move(reader);
}

QList<PreferenceDomain> PreferenceDomainsClient::allDomains()
{
    // The list comes from the raw value table, so a domain added to the enum must also be added
    // there to show up here.
    const auto all = rawValueTable(Domain {}).all();
    return QList<Domain>(all.begin(), all.end());
}

std::optional<PreferenceDomain> PreferenceDomainsClient::domainFor(const QString &fieldKey)
{
    // Built once, under the language's guarantee for static initialisation, and only read
    // afterwards, so concurrent lookups need no lock. insert() replaces an existing entry, so if a
    // key were listed twice the later row would win.
    static const QHash<QString, Domain> map = [] {
        QHash<QString, Domain> result;
        for (const Route &route : kRoutes)
            result.insert(QString::fromLatin1(route.key), route.domain);
        return result;
    }();
    const auto it = map.constFind(fieldKey);
    return it == map.constEnd() ? std::nullopt : std::optional(*it);
}

QCoro::Task<void> PreferenceDomainsClient::pushAllDomains(
    AppConfig config, QString mindEnvironmentID, QString baseURL, QString token)
{
    // Started together (tasks run eagerly), awaited together: a refusal does not stop the others.
    std::vector<QCoro::Task<bool>> writes;
    // The self domain is left out: domainPatch has nothing to build for it from the configuration.
    // Its fields reach the service through putFields. A new domain has to be named in this list as
    // well as in domainPatch to be pushed.
    for (const Domain domain :
        {Domain::dictation, Domain::privacy, Domain::notes, Domain::ui, Domain::notify, Domain::mind})
        writes.push_back(pushDomain(domain, config, mindEnvironmentID, baseURL, token));
    // The vector is moved because the tasks are move-only; from here on allAccepted owns them.
    QCoro::Task<bool> waiting = allAccepted(std::move(writes));
    const bool accepted = co_await std::move(waiting);
    // Thrown only after each write has finished, so the domains that were accepted keep their new
    // values even though the caller sees an error.
    if (!accepted)
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("The server response was bad."));
}

QCoro::Task<bool> PreferenceDomainsClient::allAccepted(std::vector<QCoro::Task<bool>> writes)
{
    bool all = true;
    // Awaiting one after another does not serialise the requests, which are already running; the
    // total wait is about that of the slowest one.
    for (auto &write : writes) {
        const bool accepted = co_await std::move(write);
        // The await stands on its own line, ahead of the &&. Folded into the expression, a first
        // false would short-circuit and leave the remaining writes unawaited.
        all = all && accepted;
    }
    co_return all;
}

QCoro::Task<bool> PreferenceDomainsClient::putDomain(Domain domain, QJsonObject patch, QString baseURL, QString token)
{
    // Nothing to write counts as success, so a domain without values, such as notes with no reader
    // installed, does not make pushAllDomains throw.
    if (patch.isEmpty())
        co_return true;
    AccountHttp::Request request;
    request.method = "PUT";
    request.url = AccountHttp::joined(baseURL, QStringLiteral("/sync/preferences/domains/") + toRaw(domain));
    if (!request.url.isValid())
        co_return false;
    request.bearerToken = token;
    request.jsonBody = QJsonDocument(patch).toJson(QJsonDocument::Compact);
    // Exceptions derived from std::exception become a plain false here, which lets allAccepted and
    // putFields work with booleans alone.
    try {
        auto pendingExchange = AccountHttp::exchange(request);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        co_return reply.isSuccess();
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> PreferenceDomainsClient::putFields(QJsonObject fields, QString baseURL, QString token)
{
    // QMap iterates in key order, so the writes follow the declaration order of the enum and not
    // the order of the fields. Given ui_theme, privacy_mode and an unknown key, the unknown one is
    // dropped, privacy is written first and ui second; if privacy is refused, ui is not sent.
    QMap<Domain, QJsonObject> patches;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (const auto domain = domainFor(it.key()))
            patches[*domain].insert(it.key(), it.value());
    }
    // Without this check, input made up only of unknown keys, or no input at all, would skip the
    // loop and be reported as accepted.
    if (patches.isEmpty())
        co_return false;
    for (auto it = patches.constBegin(); it != patches.constEnd(); ++it) {
        auto pendingPutDomain = putDomain(it.key(), it.value(), baseURL, token);
        const bool accepted = co_await std::move(pendingPutDomain);
        // Domains written before the refusal stay written; there is no rollback, so false can mean
        // a partial update.
        if (!accepted)
            co_return false;
    }
    co_return true;
}

QJsonObject PreferenceDomainsClient::domainPatch(
    Domain domain, const AppConfig &config, const QString &mindEnvironmentID)
{
    // There is no default label, which lets the compiler warn about a domain that is not handled.
    // The self case falls out of the switch to the empty patch below.
    switch (domain) {
    case Domain::dictation:
        return PreferenceDomainsClient::dictationPatch(config);
    case Domain::privacy:
        return PreferenceDomainsClient::privacyPatch(config);
    case Domain::notes:
        return PreferenceDomainsClient::notesPatch();
    case Domain::ui:
        return PreferenceDomainsClient::uiPatch(config);
    case Domain::notify:
        return NotifySettingsStore::cloudPatch(config.notificationPreferences);
    // Only the environment id is derived here; the other mind fields are written through
    // putFields. An empty id still makes a patch with one key, so the request is sent.
    case Domain::mind:
        return QJsonObject {{QStringLiteral("mind_environment_id"), mindEnvironmentID}};
    case Domain::self:
        break;
    }
    return {};
}

QJsonObject PreferenceDomainsClient::dictationPatch(const AppConfig &config)
{
    QJsonObject patch {
        {QStringLiteral("polish_mode"), toRaw(config.polishMode)},
        {QStringLiteral("auto_cleanup_level"), toRaw(config.autoCleanupLevel)},
        {QStringLiteral("auto_polish_enabled"), config.autoPolishEnabled},
        {QStringLiteral("punct_engine"), toRaw(config.punctEngine)},
        {QStringLiteral("whisper_mode_enabled"), config.whisperModeEnabled},
        {QStringLiteral("dictation_auto_detect"), config.dictationLanguages.autoDetect},
        {QStringLiteral("dictation_languages"), QJsonArray::fromStringList(config.dictationLanguages.languages)},
    };
    // The writing styles' remote form, merged in after the configuration keys.
    const QMap<QString, QString> styles = config.writingStyles.remotePayload();
    // insert() overwrites, so a style entry that shares a key with one of the values above would
    // win.
    for (auto it = styles.cbegin(); it != styles.cend(); ++it)
        patch.insert(it.key(), it.value());
    return patch;
}

QJsonObject PreferenceDomainsClient::privacyPatch(const AppConfig &config)
{
    // A single local setting drives two remote fields: private mode sends "private" with the
    // training opt-out set to true, and any other mode sends "standard" with false.
    const bool isPrivate = config.privacyMode == PrivacyMode::Private;
    return QJsonObject {
        {QStringLiteral("privacy_mode"), isPrivate ? QStringLiteral("private") : QStringLiteral("standard")},
        {QStringLiteral("training_opt_out"), isPrivate},
        {QStringLiteral("history_retention_days"), days(config.historyRetention)},
        {QStringLiteral("mind_e2e_encryption"), config.mindE2EEncryption},
    };
}

QJsonObject PreferenceDomainsClient::notesPatch()
{
    // The reader is copied under the lock and called after its release. A slow reader then does
    // not block others, and one that itself calls setNotesPreferencesReader does not deadlock on
    // the non-recursive mutex.
    NotesPreferencesReader reader;
    {
        std::lock_guard lock(notesReaderSlot().mutex);
        reader = notesReaderSlot().reader;
    }
    if (!reader)
        return {};
    const NotesPreferences values = reader();
    return QJsonObject {
        {QStringLiteral("reminders_target"), values.remindersTarget},
        {QStringLiteral("reminders_auto_from_voice"), values.remindersAutoFromVoice},
        {QStringLiteral("notes_auto_folder"), values.notesAutoFolder},
        {QStringLiteral("notes_default_type"), values.notesDefaultType},
    };
}

QJsonObject PreferenceDomainsClient::uiPatch(const AppConfig &config)
{
    return QJsonObject {{QStringLiteral("ui_theme"), toRaw(config.uiTheme)}};
}

} // namespace murmela
