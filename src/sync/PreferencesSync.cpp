/*
 * Moves preferences between the local stores and the service's record. A push sends one patch per
 * domain, all started together, each marked before its request and confirmed on acceptance. A pull
 * first sends again what is still marked, then takes a stamp, reads and decodes the record, and
 * applies it domain by domain through Apply, which passes over domains held since that stamp. The
 * Mind environment is filtered member by member instead of as one domain, and picture transfers
 * come last.
 */
#include "sync/PreferencesSync.h"

#include <tuple>
#include <vector>

#include <QJsonArray>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/Error.h"
#include "base/JsonCodec.h"
#include "foundation/NotifySettingsStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/ConfigStore.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "sync/MindAppearanceSink.h"
#include "sync/MindEnvironmentSync.h"
#include "sync/PreferenceSyncMarks.h"
#include "sync/SyncRequest.h"

namespace murmela::SyncService {

namespace {

using Domain = PreferenceDomain;
using Stamp = PreferenceSyncMarks::Stamp;

// The six domains a push writes ("self" is not one of them).
constexpr Domain kPushedDomains[]
    = {Domain::dictation, Domain::privacy, Domain::notes, Domain::ui, Domain::notify, Domain::mind};

// This key is read twice: decoded into RemotePreferences for the picture version, and raw in
// syncPreferences(), where members can be removed by name before the sink gets the object.
const QString kMindPrefsKey = QStringLiteral("mind_environment_prefs");

// The pulled record; only "polish_mode" is required, and every present value must have its type.
struct RemotePreferences
{
    std::optional<QString> polishMode;
    std::optional<QString> stylePersonal;
    std::optional<QString> styleWork;
    std::optional<QString> styleEmail;
    std::optional<QString> styleOther;
    std::optional<QString> autoCleanupLevel;
    std::optional<bool> autoPolishEnabled;
    std::optional<QString> punctEngine;
    std::optional<bool> whisperModeEnabled;
    std::optional<bool> mindE2EEncryption;
    std::optional<QString> privacyMode;
    std::optional<bool> trainingOptOut;
    std::optional<qint64> historyRetentionDays;
    std::optional<bool> dictationAutoDetect;
    std::optional<QStringList> dictationLanguages;
    std::optional<QString> remindersTarget;
    std::optional<bool> remindersAutoFromVoice;
    std::optional<QString> notesAutoFolder;
    std::optional<QString> notesDefaultType;
    std::optional<QString> uiTheme;
    std::optional<QString> mindEnvironmentId;
    std::optional<MindEnvironmentPrefsRemote> mindEnvironmentPrefs;
    std::optional<QString> notifyPressure;
    std::optional<QString> notifyQuietStart;
    std::optional<QString> notifyQuietEnd;
    std::optional<QString> updatePolicy;

    // Ties each wire key to its member for the decoder. "notify_categories" is not in this table;
    // applyNotify() takes it from the parsed body instead.
    static auto jsonFields()
    {
        using namespace json;
        using R = RemotePreferences;
        return std::tuple {field("polish_mode", &R::polishMode), field("style_personal", &R::stylePersonal),
            field("style_work", &R::styleWork), field("style_email", &R::styleEmail),
            field("style_other", &R::styleOther), field("auto_cleanup_level", &R::autoCleanupLevel),
            field("auto_polish_enabled", &R::autoPolishEnabled), field("punct_engine", &R::punctEngine),
            field("whisper_mode_enabled", &R::whisperModeEnabled), field("mind_e2e_encryption", &R::mindE2EEncryption),
            field("privacy_mode", &R::privacyMode), field("training_opt_out", &R::trainingOptOut),
            field("history_retention_days", &R::historyRetentionDays),
            field("dictation_auto_detect", &R::dictationAutoDetect),
            field("dictation_languages", &R::dictationLanguages), field("reminders_target", &R::remindersTarget),
            field("reminders_auto_from_voice", &R::remindersAutoFromVoice),
            field("notes_auto_folder", &R::notesAutoFolder), field("notes_default_type", &R::notesDefaultType),
            field("ui_theme", &R::uiTheme), field("mind_environment_id", &R::mindEnvironmentId),
            field("mind_environment_prefs", &R::mindEnvironmentPrefs), field("notify_pressure", &R::notifyPressure),
            field("notify_quiet_start", &R::notifyQuietStart), field("notify_quiet_end", &R::notifyQuietEnd),
            field("update_policy", &R::updatePolicy)};
    }
};

// One domain's write; its mark is set before the request and cleared only by the acceptance.
QCoro::Task<bool> writeDomain(Domain domain, QJsonObject patch, QString baseURL, QString token)
{
    const QString name = toRaw(domain);
    // The stamp is kept across the await. If this write got stamp 3 and a newer change marks the
    // domain with 9 before the answer comes, confirm(name, 3) does nothing and the domain stays
    // marked. A refusal or an exception leaves the mark as well.
    const Stamp stamp = PreferenceSyncMarks::shared().mark(name);
    auto pendingPutDomain = PreferenceDomainsClient::putDomain(domain, patch, baseURL, token);
    const bool accepted = co_await std::move(pendingPutDomain);
    if (accepted)
        PreferenceSyncMarks::shared().confirm(name, stamp);
    co_return accepted;
}

// The parameters are taken by value so that they live in the coroutine frame and outlast the
// caller's own variables while the requests are under way.
QCoro::Task<void> writeDomains(std::vector<Domain> domains, AppConfig config, QString baseURL, QString token)
{
    // Started together (tasks run eagerly), awaited together: a refusal does not stop the others.
    std::vector<QCoro::Task<bool>> writes;
    for (const Domain domain : domains)
        writes.push_back(writeDomain(domain, preferencesPatch(domain, config), baseURL, token));
    QCoro::Task<bool> waiting = PreferenceDomainsClient::allAccepted(std::move(writes));
    // Each accepted domain has cleared its own mark in writeDomain(), so the throw below does not
    // undo a partial success: only the refused domains are left for pushUnconfirmed().
    const bool accepted = co_await std::move(waiting);
    if (!accepted)
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("The server response was bad."));
}

// The colour overrides a retried overrides push clears: those the store no longer sets.
QStringList clearedColours(const QJsonObject &patch)
{
    // Works from what the patch lacks: one that holds only "accent" yields "background" and
    // "body". Other keys in the patch play no part.
    QStringList cleared;
    for (const QString &key : {QStringLiteral("background"), QStringLiteral("accent"), QStringLiteral("body")}) {
        if (!patch.contains(key))
            cleared.append(key);
    }
    return cleared;
}

// Sends again what earlier pushes left unconfirmed, from the settings as they are now, so that a
// refused change reaches the service instead of holding its domain back for good.
QCoro::Task<void> pushUnconfirmed(QString baseURL, QString token, AppConfig config)
{
    PreferenceSyncMarks &marks = PreferenceSyncMarks::shared();
    std::vector<Domain> domains;
    // Sending a domain again gives it a new stamp, so the acceptance of an older request still on
    // its way can no longer clear its mark.
    for (const Domain domain : kPushedDomains) {
        if (marks.isMarked(toRaw(domain)))
            domains.push_back(domain);
    }
    if (!domains.empty()) {
        try {
            QCoro::Task<void> writes = writeDomains(domains, config, baseURL, token);
            co_await std::move(writes);
        } catch (const std::exception &) {
            // Still marked: the pull below keeps those domains as they are here.
        }
    }

    MindAppearanceSink &mind = MindAppearanceSink::shared();
    // The marks are fetched anew here, not through `marks`: resetShared() may have run during the
    // await above, and it destroys the object that reference names.
    if (PreferenceSyncMarks::shared().isMarked(MindEnvironmentMarks::overrides())) {
        // With no patch to send, the mark stays and the pull goes on holding the overrides.
        if (const std::optional<QJsonObject> patch = mind.remoteOverridePatch()) {
            QCoro::Task<void> push = pushMindEnvironmentOverrides(baseURL, token, *patch, clearedColours(*patch));
            co_await std::move(push);
        }
    }
    const QString prefix = QLatin1String(MindEnvironmentMarks::kPrefix);
    QJsonObject layout;
    // Collects all marked layout members into one object, so that they go out as a single merge.
    // The overrides mark was dealt with above and is skipped; cutting the prefix off any other
    // name leaves the member's key.
    for (const QString &name : PreferenceSyncMarks::shared().marked(prefix)) {
        if (name == MindEnvironmentMarks::overrides())
            continue;
        const QString member = name.mid(prefix.size());
        // A member for which the sink has no value is left out of the merge and stays marked.
        if (const std::optional<QJsonValue> value = MindAppearanceSink::shared().remoteLayoutMember(member))
            layout.insert(member, *value);
    }
    if (!layout.isEmpty()) {
        QCoro::Task<void> push = pushMindEnvironmentLayoutMerge(baseURL, token, layout);
        co_await std::move(push);
    }
}

// The pulled Mind environment without the members whose local change is unconfirmed.
QJsonObject withoutHeld(QJsonObject prefs, Stamp since)
{
    const PreferenceSyncMarks &marks = PreferenceSyncMarks::shared();
    // keys() returns a list of its own, so removing members does not disturb the loop.
    for (const QString &key : prefs.keys()) {
        // "overrides" is held or passed as a whole under one mark, while each other key has its
        // own. A held "overrides" therefore does not keep the remaining layout members from being
        // applied.
        const QString name = key == QStringLiteral("overrides") ? MindEnvironmentMarks::overrides()
                                                                : MindEnvironmentMarks::layoutMember(key);
        if (marks.holds(name, since))
            prefs.remove(key);
    }
    return prefs;
}

// Writes the pulled values into the local settings, domain by domain, leaving out every domain
// that holds an unconfirmed local change.
class Apply final
{
public:
    Apply(ConfigStore &store, Stamp since)
        : m_store(store)
        , m_since(since)
    {
    }

    // Asks the marks at the moment of the call but with the stamp from before the read, so a
    // change made while the record was on its way closes the domain too.
    bool open(Domain domain) const { return !PreferenceSyncMarks::shared().holds(toRaw(domain), m_since); }

    // Sets a configuration field and writes the file when the value changes.
    template <typename M, typename V> void set(M AppConfig::*member, const V &value)
    {
        AppConfig &config = m_store.config();
        // A pull that brings nothing new writes no file. Each changed field is written on its own:
        // three changed fields mean three calls of persist().
        if (config.*member == value)
            return;
        config.*member = value;
        m_store.persist();
    }

    AppConfig &config() { return m_store.config(); }

private:
    ConfigStore &m_store;
    Stamp m_since;
};

void applyDictation(Apply &apply, const RemotePreferences &remote)
{
    if (!apply.open(Domain::dictation))
        return;
    // An unknown mode is treated like an absent one and keeps the local value, unlike the styles
    // below.
    if (const auto mode = remote.polishMode ? fromRaw<PolishMode>(*remote.polishMode) : std::nullopt)
        apply.set(&AppConfig::polishMode, *mode);

    // A style the record lacks keeps the local one; an unknown text takes its row's default.
    WritingStylePreferences styles = apply.config().writingStyles;
    const WritingStylePreferences defaults;
    const auto tone = [](const std::optional<QString> &text, WritingStyleTone &current, WritingStyleTone fallback) {
        if (text)
            current = fromRaw<WritingStyleTone>(*text, fallback);
    };
    // Each style falls back to its own row: an unknown "style_work" text becomes defaults.work,
    // whatever the local value was. All four are gathered in the copy first, so that they cost at
    // most one write.
    tone(remote.stylePersonal, styles.personal, defaults.personal);
    tone(remote.styleWork, styles.work, defaults.work);
    tone(remote.styleEmail, styles.email, defaults.email);
    tone(remote.styleOther, styles.other, defaults.other);
    apply.set(&AppConfig::writingStyles, styles);

    if (remote.autoCleanupLevel) {
        if (const auto level = fromRaw<AutoCleanupLevel>(*remote.autoCleanupLevel))
            apply.set(&AppConfig::autoCleanupLevel, *level);
    }
    if (remote.autoPolishEnabled)
        apply.set(&AppConfig::autoPolishEnabled, *remote.autoPolishEnabled);
    if (remote.punctEngine) {
        if (const auto engine = fromRaw<PunctEngine>(*remote.punctEngine))
            apply.set(&AppConfig::punctEngine, *engine);
    }
    if (remote.whisperModeEnabled)
        apply.set(&AppConfig::whisperModeEnabled, *remote.whisperModeEnabled);
    if (remote.dictationAutoDetect || remote.dictationLanguages) {
        // Starts from the local preferences, so a record with only one of the two fields leaves
        // the other as it is.
        DictationLanguagePreferences languages = apply.config().dictationLanguages;
        if (remote.dictationAutoDetect)
            languages.autoDetect = *remote.dictationAutoDetect;
        // An empty list does not replace the local languages, though the auto-detect value that
        // came with it still counts.
        if (remote.dictationLanguages && !remote.dictationLanguages->isEmpty())
            languages.languages = *remote.dictationLanguages;
        // Must come before set(), which compares with the stored value: what is compared and saved
        // is the normalized form.
        languages.normalize();
        apply.set(&AppConfig::dictationLanguages, languages);
    }
}

void applyPrivacy(Apply &apply, const RemotePreferences &remote)
{
    if (!apply.open(Domain::privacy))
        return;
    if (remote.mindE2EEncryption)
        apply.set(&AppConfig::mindE2EEncryption, *remote.mindE2EEncryption);
    // "privacy_mode" wins when it can be read; "training_opt_out" only stands in for an absent or
    // unknown mode. With no readable mode, true gives Private and false gives Standard; with
    // neither field the local mode stays.
    std::optional<PrivacyMode> mode = remote.privacyMode ? fromRaw<PrivacyMode>(*remote.privacyMode) : std::nullopt;
    if (!mode && remote.trainingOptOut)
        mode = *remote.trainingOptOut ? PrivacyMode::Private : PrivacyMode::Standard;
    if (mode)
        apply.set(&AppConfig::privacyMode, *mode);
    if (remote.historyRetentionDays)
        apply.set(&AppConfig::historyRetention, historyRetentionFromRemote(remote.historyRetentionDays));
}

void applyNotes(Apply &apply, const RemotePreferences &remote)
{
    if (!apply.open(Domain::notes))
        return;
    // Both optionals are passed on undecided, so applyRemote() also receives the absent ones.
    ReminderPreferencesStore::applyRemote(remote.remindersTarget, remote.remindersAutoFromVoice);
    // An unknown text sets `suggest` here, and `auto_` for the type below, instead of keeping the
    // local choice; only an absent field does that.
    if (remote.notesAutoFolder)
        SmartNotesPreferencesStore::setAutoFolder(fromRaw(*remote.notesAutoFolder, NotesAutoFolderMode::suggest));
    if (remote.notesDefaultType)
        SmartNotesPreferencesStore::setDefaultType(fromRaw(*remote.notesDefaultType, NotesDefaultType::auto_));
}

void applyUi(Apply &apply, const RemotePreferences &remote)
{
    if (!apply.open(Domain::ui) || !remote.uiTheme)
        return;
    apply.set(&AppConfig::uiTheme, UiThemes::normalize(*remote.uiTheme));
    // Comes after set(), because the store takes the theme from the configuration and would
    // otherwise pick up the old one. It runs even when the theme has not changed.
    AppearanceStore::shared().reloadFromConfig();
}

void applyNotify(Apply &apply, const RemotePreferences &remote, const QJsonObject &body)
{
    if (!apply.open(Domain::notify))
        return;
    // Pressure and update policy are normalized before they are stored, whereas the two quiet
    // times are handed over as they came.
    if (remote.notifyPressure)
        NotifySettingsStore::setPressure(normalizeNotifyPressure(*remote.notifyPressure));
    if (remote.notifyQuietStart)
        NotifySettingsStore::setQuietStart(*remote.notifyQuietStart);
    if (remote.notifyQuietEnd)
        NotifySettingsStore::setQuietEnd(*remote.notifyQuietEnd);
    if (remote.updatePolicy)
        NotifySettingsStore::setUpdatePolicy(normalizeUpdatePolicy(*remote.updatePolicy));
    // A missing, null or otherwise non-object value fails isObject(), so the local categories
    // stay. An object replaces the preferences as a whole.
    const QJsonValue categories = body.value(QStringLiteral("notify_categories"));
    if (categories.isObject())
        apply.set(&AppConfig::notificationPreferences, NotificationPreferences::fromCloud(categories.toObject()));
}

void applyReadingStyle(Apply &apply, const RemotePreferences &remote)
{
    // The reading style goes by the mark of the mind domain, while the environment members have
    // marks of their own. An unconfirmed style therefore does not stop pulled colours, nor the
    // other way round.
    if (!apply.open(Domain::mind) || !remote.mindEnvironmentId)
        return;
    if (const auto style = fromRaw<MindReadingStyleId>(*remote.mindEnvironmentId))
        MindAppearanceSink::shared().applyPulledReadingStyle(*style);
}

} // namespace

QJsonObject preferencesPatch(PreferenceDomain domain, const AppConfig &config)
{
    switch (domain) {
    // These values live in the reminder and smart-notes stores, so `config` plays no part. A
    // retried push thus sends what the stores hold at that moment, not what the failed push sent.
    case Domain::notes:
        return QJsonObject {
            {QStringLiteral("reminders_target"), toRaw(ReminderPreferencesStore::target())},
            {QStringLiteral("reminders_auto_from_voice"), ReminderPreferencesStore::autoFromVoice()},
            {QStringLiteral("notes_auto_folder"), toRaw(SmartNotesPreferencesStore::autoFolder())},
            {QStringLiteral("notes_default_type"), toRaw(SmartNotesPreferencesStore::defaultType())},
        };
    case Domain::mind:
        // Without a reading-style store there is no choice to send: an empty text would
        // overwrite the one another device chose.
        if (const auto style = MindAppearanceSink::shared().readingStyle())
            return PreferenceDomainsClient::domainPatch(domain, config, toRaw(*style));
        return {};
    default:
        return PreferenceDomainsClient::domainPatch(domain, config, {});
    }
}

void markPreferencesChanged()
{
    // Example from a fresh counter: this sets stamps 1 to 6, and the push sets 7 to 12 as it
    // starts its writes. If another change marks 13 to 18 before the answers arrive, accepting 7
    // to 12 clears nothing and the domains stay held for the newer change.
    for (const Domain domain : kPushedDomains)
        PreferenceSyncMarks::shared().mark(toRaw(domain));
}

QCoro::Task<void> pushPreferences(QString baseURL, QString token, AppConfig config)
{
    // Sends the full list whether or not a domain is marked, unlike the retry in
    // pushUnconfirmed().
    QCoro::Task<void> writes = writeDomains(
        std::vector<Domain>(std::begin(kPushedDomains), std::end(kPushedDomains)), config, baseURL, token);
    co_await std::move(writes);
}

// `configStore` is a reference used again after several awaits, so it must outlive the returned
// task. The two strings are copies.
QCoro::Task<void> syncPreferences(QString baseURL, QString token, ConfigStore &configStore)
{
    // Has to finish before the stamp is taken and the record read: a domain accepted here is then
    // open again, and the record read afterwards can already contain its change.
    QCoro::Task<void> retry = pushUnconfirmed(baseURL, token, configStore.config());
    co_await std::move(retry);

    // Taken before the read: a push started after it may not be in the record yet.
    const Stamp since = PreferenceSyncMarks::shared().now();
    const QUrl url = Request::address(baseURL, QStringLiteral("/sync/preferences"));
    if (!url.isValid())
        co_return;
    auto pendingGet = Request::get(url, token);
    const std::optional<QByteArray> body = co_await std::move(pendingGet);
    // Without a 200 answer the pull ends here, before the waiting transfers are retried; an
    // unreadable record, by contrast, still lets them go.
    if (!body)
        co_return;
    std::optional<RemotePreferences> remote;
    // Keeps the error beyond the handler, since co_await is not allowed inside a catch block and
    // the transfers must be awaited before it is thrown.
    std::optional<Error> unreadable;
    try {
        remote = AccountHttp::decodeBody<RemotePreferences>(*body);
    } catch (const Error &error) {
        unreadable = error;
    }
    if (!remote) {
        // Nothing of a record that cannot be read is applied, but the transfers waiting on the
        // pull still go; the caller learns why.
        QCoro::Task<void> transfers = MindAppearanceSink::shared().retryBackgroundTransfers(baseURL, token);
        co_await std::move(transfers);
        throw *unreadable;
    }
    // Parses the same bytes a second time as plain JSON, for the two parts that are applied from
    // raw objects: the notification categories and the Mind environment.
    const QJsonObject object = json::parseObject(*body).value_or(QJsonObject {});

    // The whole record has been decoded by now, so a field of the wrong type cannot leave the
    // settings half applied. Nothing suspends between here and the transfers.
    Apply apply(configStore, since);
    applyDictation(apply, *remote);
    applyPrivacy(apply, *remote);
    applyNotes(apply, *remote);
    applyUi(apply, *remote);
    applyReadingStyle(apply, *remote);
    applyNotify(apply, *remote, object);

    const QJsonValue prefs = object.value(kMindPrefsKey);
    if (prefs.isObject())
        MindAppearanceSink::shared().applyRemotePrefsObject(withoutHeld(prefs.toObject(), since));

    // Before any download: a picture chosen or removed here goes first.
    QCoro::Task<void> transfers = MindAppearanceSink::shared().retryBackgroundTransfers(baseURL, token);
    co_await std::move(transfers);

    if (!prefs.isObject() || !remote->mindEnvironmentPrefs)
        co_return;
    const auto &overrides = remote->mindEnvironmentPrefs->overrides;
    // Every step of this path is optional, so a record that names no picture version ends the pull
    // without a download.
    if (overrides && overrides->backgroundImageRef && overrides->backgroundImageRef->version) {
        const QJsonObject ref {{QStringLiteral("version"), *overrides->backgroundImageRef->version}};
        QCoro::Task<void> download = MindAppearanceSink::shared().downloadBackgroundIfNeeded(baseURL, token, ref);
        co_await std::move(download);
    }
}

} // namespace murmela::SyncService
