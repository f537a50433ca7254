/*
 * Runs preference pulls and pushes against an in-process fake service and checks what ends up in
 * the local stores, on the service and in the marks for unconfirmed changes. A test sets the
 * fake's replies, runs the sync coroutine to its end with runTask, then compares a text snapshot
 * of the local settings and counts the recorded requests. Local values live partly in a
 * ConfigStore owned by the test object and partly in static stores, and the marks and the Mind
 * appearance registry are shared by the whole process. That is why the setup and teardown around
 * each test must reset them. The timing tests hold back the service's answers to fix the order in
 * which a read and a push finish.
 */
#include <QtTest>

#include "account/UrlError.h"
#include "base/UserDefaults.h"
#include "foundation/NotifySettingsStore.h"
#include "foundation/config/ConfigStore.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "sync/MindAppearanceSink.h"
#include "sync/MindEnvironmentSync.h"
#include "sync/PreferenceSyncMarks.h"
#include "sync/PreferencesSync.h"
#include "support/FakePreferenceDomains.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakePreferenceDomains;
using test::FakeService;
using test::runTask;

namespace {

// This program's own: a request with another token is a stranger's, whose service had the port.
const QString kToken = QStringLiteral("tok-%1").arg(QCoreApplication::applicationPid());

// Text that is malformed or not an object yields an empty object without an error, so a typo in an
// expected literal shows up as a failed comparison with {}.
QJsonObject parsed(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

using Changes = std::initializer_list<std::pair<const char *, const char *>>;

// Values are stored as QString, the type snapshot uses, so that the two maps compare equal. A key
// listed twice keeps its last value.
QVariantMap changes(Changes list)
{
    QVariantMap map;
    for (const auto &[key, value] : list)
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return map;
}

// Every local setting the pull may write, as texts.
QVariantMap snapshot(const AppConfig &config)
{
    const WritingStylePreferences &styles = config.writingStyles;
    // Only categories that are switched off are listed, in key order because QMap iterates sorted,
    // so the joined text is the same on each run.
    QStringList off;
    const QMap<QString, bool> categories = config.notificationPreferences.cloudPayload();
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        if (!it.value())
            off.append(it.key());
    }
    // The keys are the names the rows of pullTable use; a row with a key not listed here would add
    // an entry to the expected map and fail. Only the entries read from `config` follow the
    // argument. The reminder, notes and notify entries come from the static stores whichever
    // config is passed.
    return {
        {QStringLiteral("polish"), toRaw(config.polishMode)},
        {QStringLiteral("styles"),
            QStringList {toRaw(styles.personal), toRaw(styles.work), toRaw(styles.email), toRaw(styles.other)}.join(
                QLatin1Char('/'))},
        {QStringLiteral("cleanup"), toRaw(config.autoCleanupLevel)},
        {QStringLiteral("autoPolish"), text(config.autoPolishEnabled)},
        {QStringLiteral("punct"), toRaw(config.punctEngine)},
        {QStringLiteral("whisper"), text(config.whisperModeEnabled)},
        {QStringLiteral("e2e"), text(config.mindE2EEncryption)},
        {QStringLiteral("privacy"), toRaw(config.privacyMode)},
        {QStringLiteral("retention"), toRaw(config.historyRetention)},
        {QStringLiteral("autoDetect"), text(config.dictationLanguages.autoDetect)},
        {QStringLiteral("languages"), config.dictationLanguages.languages.join(QLatin1Char(','))},
        {QStringLiteral("theme"), toRaw(config.uiTheme)},
        {QStringLiteral("categoriesOff"), off.join(QLatin1Char(','))},
        {QStringLiteral("remindersTarget"), toRaw(ReminderPreferencesStore::target())},
        {QStringLiteral("remindersAuto"), text(ReminderPreferencesStore::autoFromVoice())},
        {QStringLiteral("autoFolder"), toRaw(SmartNotesPreferencesStore::autoFolder())},
        {QStringLiteral("defaultType"), toRaw(SmartNotesPreferencesStore::defaultType())},
        {QStringLiteral("pressure"), toRaw(NotifySettingsStore::pressure())},
        {QStringLiteral("quietStart"), NotifySettingsStore::quietStart()},
        {QStringLiteral("quietEnd"), NotifySettingsStore::quietEnd()},
        {QStringLiteral("policy"), toRaw(NotifySettingsStore::updatePolicy())},
    };
}

// Records what the pulls hand to the Mind appearance, and offers a reading style to push.
class RecordingMindAppearance final : public MindAppearanceSink
{
public:
    bool keepsAppearance() const override { return true; }
    // Empty by default, in which case a push sends no mind domain at all.
    std::optional<MindReadingStyleId> readingStyle() const override { return style; }
    bool applyPulledReadingStyle(MindReadingStyleId pulled) override
    {
        pulledStyles.append(toRaw(pulled));
        return true;
    }
    // Finishes without suspending. The count is enough for the tests, which check that a pull gets
    // here even when its record cannot be decoded.
    QCoro::Task<void> retryBackgroundTransfers(QString, QString) override
    {
        ++transferRetries;
        co_return;
    }
    bool applyRemotePrefsObject(const QJsonObject &prefs) override
    {
        appliedPrefs.append(prefs);
        return true;
    }
    QCoro::Task<void> downloadBackgroundIfNeeded(QString, QString, QJsonObject ref) override
    {
        downloads.append(ref);
        co_return;
    }
    std::optional<QJsonObject> remoteOverridePatch() const override { return overrides; }
    // Tells a member that is not held (nullopt) from one with a value. With layout
    // {"scope":"global"}, "scope" gives "global" and "favorites" gives nullopt.
    std::optional<QJsonValue> remoteLayoutMember(const QString &name) const override
    {
        if (!layout.contains(name))
            return std::nullopt;
        return layout.value(name);
    }

    std::optional<MindReadingStyleId> style;
    std::optional<QJsonObject> overrides;
    // What a pull finds here when it sends a still marked layout member again, so a test must fill
    // it before the pull that should repeat the push.
    QJsonObject layout;
    // Kept as raw texts, so they compare directly with the ids written in the JSON records.
    QStringList pulledStyles;
    QList<QJsonObject> appliedPrefs;
    QList<QJsonObject> downloads;
    int transferRetries = 0;
};

// A reading-style part installed in the registry on its own, as the style store does.
class RecordingReadingStyle final : public MindReadingStyleHandler
{
public:
    MindReadingStyleId readingStyle() const override { return style; }
    void applyPulledReadingStyle(MindReadingStyleId pulled) override { pulledStyles.append(toRaw(pulled)); }

    // A part always has a style, unlike the optional one of the sink above; a push writes this
    // default as "linen".
    MindReadingStyleId style = MindReadingStyleId::Linen;
    QStringList pulledStyles;
};

// The base and the config are taken by value because the coroutine outlives the call expression
// and may resume after the caller has changed its config. `threw` is only a pointer, so the flag
// must live until the task has finished.
QCoro::Task<void> pushTheLocalSettings(QString base, AppConfig config, bool *threw)
{
    // Turns the exception into a flag that can be read after the task ends. The flag is set but
    // never cleared here, so a caller that uses it twice resets it in between.
    try {
        co_await SyncService::pushPreferences(base, kToken, config);
    } catch (const UrlError &) {
        *threw = true;
    }
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and again for each row of a
// _data function, so no row sees settings, marks or requests left by the row before.
class TestPreferencesSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    // The fake domains are built on this service and refer to it, so the service must be created
    // before them and destroyed after them.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakePreferenceDomains> m_cloud;
    std::unique_ptr<ConfigStore> m_store;
    QString m_base;

    // A live reference into the store: an assignment is seen by the next sync at once but reaches
    // the file only with persist().
    AppConfig &config() { return m_store->config(); }
    void pull() { runTask(SyncService::syncPreferences(m_base, kToken, *m_store)); }
    // Whether the pull threw for a record it could not read.
    bool pullThrew()
    {
        // Only Error counts as an unreadable record; an exception of an unrelated type passes
        // through and fails the test.
        try {
            pull();
        } catch (const Error &) {
            return true;
        }
        return false;
    }
    // Counts requests since the last clearRequests(), refused ones included, so a domain answered
    // with 500 still counts as one. The path repeats the "/v1" prefix that init gives to the base
    // address.
    int puts(const QString &domain) const
    {
        return m_service->count("PUT", QStringLiteral("/v1/sync/preferences/domains/") + domain);
    }

private Q_SLOTS:
    void init()
    {
        // Created first and released last in cleanup, so that the marks and the config store are
        // used only within its lifetime.
        m_home = std::make_unique<test::TempHome>();
        PreferenceSyncMarks::resetShared();
        m_service = std::make_unique<FakeService>();
        // On failure QVERIFY returns from init at this point, with m_cloud and m_store still null.
        // The resets in cleanup do nothing on null pointers.
        QVERIFY(m_service->start());
        m_cloud = std::make_unique<FakePreferenceDomains>(*m_service, QStringLiteral("/v1"));
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_store = std::make_unique<ConfigStore>();

        // Local values that differ from every default, so that a reset shows.
        AppConfig &c = config();
        // Rows of pullTable that test another field send "polish_mode":"email", which equals this
        // value, so that the field under test is the only one that changes.
        c.polishMode = PolishMode::Email;
        // All four slots are alike, so a single changed slot stands out in the joined text, as in
        // "excited/casual/excited/excited".
        c.writingStyles = {
            WritingStyleTone::Excited, WritingStyleTone::Excited, WritingStyleTone::Excited, WritingStyleTone::Excited};
        c.autoCleanupLevel = AutoCleanupLevel::Light;
        c.autoPolishEnabled = false;
        c.punctEngine = PunctEngine::Full;
        c.whisperModeEnabled = true;
        c.mindE2EEncryption = true;
        c.privacyMode = PrivacyMode::Standard;
        // Neither 7 nor 30 days, so both a pulled 7 and the fallback to 30 show as a change.
        c.historyRetention = HistoryRetention::Days90;
        c.dictationLanguages = {false, {QStringLiteral("de")}};
        c.uiTheme = UiTheme::Paper;
        c.notificationPreferences.updates = false;
        // Writes the values to the file as well. pullTable reads the file back through a new
        // ConfigStore, and a pull that changes nothing must still find these values there.
        m_store->persist();
        ReminderPreferencesStore::setTarget(ReminderTarget::both);
        ReminderPreferencesStore::applyRemote(std::nullopt, false);
        SmartNotesPreferencesStore::setAutoFolder(NotesAutoFolderMode::off);
        SmartNotesPreferencesStore::setDefaultType(NotesDefaultType::idea);
        NotifySettingsStore::setPressure(NotifyPressure::Quiet);
        NotifySettingsStore::setQuietStart(QStringLiteral("22:00"));
        NotifySettingsStore::setQuietEnd(QStringLiteral("06:00"));
        NotifySettingsStore::setUpdatePolicy(UpdatePolicy::Manual);
    }

    void cleanup()
    {
        // The registry is shared by the process and would keep the recorder of this test. The next
        // test's push would then send a mind domain that it does not expect.
        MindAppearanceSink::install(nullptr);
        PreferenceSyncMarks::resetShared();
        m_store.reset();
        // The fake domains go before the service they refer to, and the home goes last.
        m_cloud.reset();
        m_service.reset();
        m_home.reset();
    }

    // Each row: the pulled record, and the local settings that differ afterwards (a record that
    // does not decode throws and changes nothing).
    void pullTable_data()
    {
        // The names and types must match the QFETCH lines of pullTable exactly; a mismatch is
        // found only at run time.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QVariantMap>("changed");
        QTest::addColumn<bool>("throws");

        // `changed` names only the settings that differ afterwards. The test fills in the rest
        // from a snapshot, so each row also proves that nothing else moved.
        const auto row = [](const char *name, const char *record, Changes changed, bool throws = false) {
            QTest::newRow(name) << QByteArray(record) << changes(changed) << throws;
        };
        row("only polish_mode: the writing styles and the rest stay", R"({"polish_mode":"code"})",
            {{"polish", "code"}});
        // "1:00" is stored with two digits as "01:00", and of the four styles only the second, the
        // work style, changes.
        row("no polish_mode: the others apply",
            R"({"ui_theme":"dark","style_work":"casual","notify_quiet_start":"1:00"})",
            {{"theme", "dark"}, {"styles", "excited/casual/excited/excited"}, {"quietStart", "01:00"}});
        // The polish mode and the theme here are valid and differ from the local values, yet
        // neither may be applied. The whole record has to decode before the first setting is
        // written.
        row("fractional texture intensity: nothing changes",
            R"({"polish_mode":"code","ui_theme":"dark","mind_environment_prefs":{"overrides":{"textureIntensity":0.5}}})",
            {}, true);
        row("panel opacity as text: nothing changes",
            R"({"polish_mode":"code","mind_environment_prefs":{"overrides":{"panelOpacity":"0.8"}}})", {}, true);
        row("a wrong type at the top: nothing changes", R"({"polish_mode":"code","auto_polish_enabled":"yes"})", {},
            true);
        // Some values are converted on the way: "en-US" is stored as "en" and 7 days as days7. The
        // categories object replaces the local choice as a whole: "updates", switched off in init
        // and not named here, counts as on again, so only "tips" is off.
        row("every key of the push",
            R"({"polish_mode":"message","style_personal":"formal","style_work":"casual","style_email":"very_casual",
                "style_other":"excited","auto_cleanup_level":"aggressive","auto_polish_enabled":true,
                "punct_engine":"rules","whisper_mode_enabled":false,"mind_e2e_encryption":false,
                "privacy_mode":"private","history_retention_days":7,"dictation_auto_detect":true,
                "dictation_languages":["en-US","fr"],"reminders_target":"murmela_only",
                "reminders_auto_from_voice":true,"notes_auto_folder":"auto_create","notes_default_type":"meeting",
                "ui_theme":"stone","notify_pressure":"active","notify_quiet_start":"21:30",
                "notify_quiet_end":"07:15","update_policy":"insist","notify_categories":{"tips":false}})",
            {{"polish", "message"}, {"styles", "formal/casual/very_casual/excited"}, {"cleanup", "aggressive"},
                {"autoPolish", "true"}, {"punct", "rules"}, {"whisper", "false"}, {"e2e", "false"},
                {"privacy", "private"}, {"retention", "days7"}, {"autoDetect", "true"}, {"languages", "en,fr"},
                {"remindersTarget", "murmela_only"}, {"remindersAuto", "true"}, {"autoFolder", "auto_create"},
                {"defaultType", "meeting"}, {"theme", "stone"}, {"pressure", "active"}, {"quietStart", "21:30"},
                {"quietEnd", "07:15"}, {"policy", "insist"}, {"categoriesOff", "tips"}});
        // Unknown texts are treated per field. Polish mode, cleanup level, punctuation engine and
        // privacy mode keep their local values and so are not listed. The work style falls back to
        // formal, and the reminder, notes, theme and notify fields take their own fallbacks.
        row("unknown texts: kept, or their fallbacks",
            R"({"polish_mode":"loud","style_personal":"very_casual","style_work":"shouty","auto_cleanup_level":"max",
                "punct_engine":"none","privacy_mode":"secret","reminders_target":"pigeon",
                "notes_auto_folder":"always","notes_default_type":"poem","ui_theme":"neon",
                "notify_pressure":"LOUD","update_policy":"never"})",
            {{"styles", "very_casual/formal/excited/excited"}, {"remindersTarget", "system_reminders"},
                {"autoFolder", "suggest"}, {"defaultType", "auto"}, {"theme", "light"}, {"pressure", "balanced"},
                {"policy", "remind"}});
        // Surrounding spaces and capitals do not make a theme unknown; otherwise this row would
        // end at the "light" fallback.
        row("a padded, capitalised theme", R"({"polish_mode":"email","ui_theme":"  Dark "})", {{"theme", "dark"}});
        row("slate becomes medium", R"({"polish_mode":"email","ui_theme":"slate"})", {{"theme", "medium"}});
        // " 7:5" is trimmed and padded to "07:05". Hour 24 is out of range, so the end becomes
        // empty instead of wrapping to "00:00" or keeping the local "06:00".
        row("quiet hours padded", R"({"polish_mode":"email","notify_quiet_start":" 7:5","notify_quiet_end":"24:00"})",
            {{"quietStart", "07:05"}, {"quietEnd", ""}});
        // Minute 60 and a text without a colon both count as no time, and the empty result
        // replaces the local "22:00" and "06:00".
        row("quiet hours out of range or without a colon",
            R"({"polish_mode":"email","notify_quiet_start":"12:60","notify_quiet_end":"1230"})",
            {{"quietStart", ""}, {"quietEnd", ""}});
        // A mode that cannot be understood leaves the decision to the opt-out flag. Without that
        // flag the same kind of text keeps the local mode, as the row of unknown texts shows.
        row("an unknown privacy mode with the opt-out",
            R"({"polish_mode":"email","privacy_mode":"x","training_opt_out":true})", {{"privacy", "private"}});
        // The local mode is already standard, so an empty change list means that the flag had no
        // effect beside a known mode.
        row("the standard mode wins over the opt-out",
            R"({"polish_mode":"email","privacy_mode":"standard","training_opt_out":true})", {});
        // A number of days without a matching choice becomes 30, not the closest choice: 14 is
        // nearer to 7 but still gives days30.
        row("retention 14 days", R"({"polish_mode":"email","history_retention_days":14})", {{"retention", "days30"}});
        row("retention -1", R"({"polish_mode":"email","history_retention_days":-1})", {{"retention", "days30"}});
        // Zero is a real value that means forever, unlike -1 above, which falls back to 30 days.
        row("retention forever", R"({"polish_mode":"email","history_retention_days":0})", {{"retention", "forever"}});
        // An empty list would leave no dictation language, so the local "de" stays while the
        // detection flag of the same record is still applied.
        row("an empty language list changes only the detection",
            R"({"polish_mode":"email","dictation_languages":[],"dictation_auto_detect":true})",
            {{"autoDetect", "true"}});
        // A wrong type in this field is ignored, whereas "auto_polish_enabled":"yes" rejects the
        // whole record. The local choice, with updates off, stays.
        row("categories that are not an object stay", R"({"polish_mode":"email","notify_categories":"tips"})", {});
    }

    void pullTable()
    {
        QFETCH(QByteArray, record);
        QFETCH(QVariantMap, changed);
        QFETCH(bool, throws);
        m_cloud->recordBody = record;
        // Taken before the pull, because config() is live and would already hold the pulled values
        // afterwards.
        QVariantMap expected = snapshot(config());
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            expected.insert(it.key(), it.value());

        // Evaluating pullThrew() is what runs the pull, so this line must come before the
        // snapshots are compared. For a row that throws, `expected` is simply the state before the
        // pull.
        QCOMPARE(pullThrew(), throws);
        QCOMPARE(snapshot(config()), expected);
        // What the pull wrote is what the file holds.
        QCOMPARE(snapshot(ConfigStore().config()), expected);
    }

    // A record with no field at all, or one that cannot be read, keeps every local value; the
    // background transfers waiting on the pull go either way.
    void aPullItCannotUseKeepsTheLocalValuesAndTheTransfersGo_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("throws");
        QTest::newRow("empty") << QByteArray("{}") << false;
        QTest::newRow("unreadable") << QByteArray(R"({"auto_polish_enabled":"yes"})") << true;
    }

    void aPullItCannotUseKeepsTheLocalValuesAndTheTransfersGo()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, throws);
        // Shared with the registry, so the test can still read what was recorded after the pull.
        auto mind = std::make_shared<RecordingMindAppearance>();
        MindAppearanceSink::install(mind);
        m_cloud->recordBody = record;
        const QVariantMap before = snapshot(config());
        QCOMPARE(pullThrew(), throws);
        QCOMPARE(snapshot(config()), before);
        // Exactly one call in both rows, so the retry must not depend on the record having been
        // decoded.
        QCOMPARE(mind->transferRetries, 1);
    }

    void aRefusedPullChangesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("not modified") << 304;
        QTest::newRow("server error") << 500;
        QTest::newRow("signed out") << 401;
    }

    void aRefusedPullChangesNothing()
    {
        QFETCH(int, status);
        m_cloud->recordStatus = status;
        // The fake builds its record from these domains when no recordBody is set. Both values
        // differ from the local ones, so a pull that applied them despite the status would show.
        m_cloud->domains[QStringLiteral("ui")] = {{QStringLiteral("polish_mode"), QStringLiteral("code")},
            {QStringLiteral("ui_theme"), QStringLiteral("dark")}};
        const QVariantMap before = snapshot(config());
        // Uses pull() and not pullThrew(): a refused read ends quietly, while an unreadable record
        // is reported by an exception.
        pull();
        QCOMPARE(snapshot(config()), before);
    }

    void aPushWritesEveryDomainAndReportsARefusal()
    {
        ReminderPreferencesStore::setTarget(ReminderTarget::systemCalendar);
        m_cloud->putStatus[QStringLiteral("privacy")] = 500;
        bool threw = false;
        runTask(pushTheLocalSettings(m_base, config(), &threw));
        QVERIFY(threw);
        // Each domain is sent once although privacy is refused; one refusal must not stop the
        // others, and it is reported only through the exception at the end.
        for (const char *domain : {"dictation", "privacy", "notes", "ui", "notify"})
            QCOMPARE(puts(QLatin1String(domain)), 1);
        // No reading-style store yet: nothing to send, rather than an empty style.
        QCOMPARE(puts(QStringLiteral("mind")), 0);
        QCOMPARE(puts(QStringLiteral("self")), 0);
        const QJsonObject &domains = m_cloud->domains[QStringLiteral("notes")];
        QCOMPARE(domains[QStringLiteral("reminders_target")].toString(), QStringLiteral("system_calendar"));
        QCOMPARE(domains[QStringLiteral("notes_default_type")].toString(), QStringLiteral("idea"));
        QCOMPARE(m_cloud->domains[QStringLiteral("dictation")][QStringLiteral("style_work")].toString(),
            QStringLiteral("excited"));
        QVERIFY(!m_cloud->domains.contains(QStringLiteral("privacy")));
        // Only the refused domain stays marked as unconfirmed. The four accepted ones must not be,
        // or the next pull would needlessly send them again.
        QCOMPARE(PreferenceSyncMarks::shared().marked(), QStringList {QStringLiteral("privacy")});

        // With a reading-style store the mind domain carries its choice.
        auto mind = std::make_shared<RecordingMindAppearance>();
        // Written to the service as "deep-focus", the raw text of the id.
        mind->style = MindReadingStyleId::DeepFocus;
        MindAppearanceSink::install(mind);
        m_cloud->putStatus.clear();
        threw = false;
        runTask(pushTheLocalSettings(m_base, config(), &threw));
        QVERIFY(!threw);
        QCOMPARE(m_cloud->domains[QStringLiteral("mind")][QStringLiteral("mind_environment_id")].toString(),
            QStringLiteral("deep-focus"));
        // The second push was accepted in full, which also clears the mark left by the earlier
        // privacy refusal.
        QVERIFY(PreferenceSyncMarks::shared().marked().isEmpty());
    }

    // A setting whose push was refused is not taken back by the pull; the pull sends it again
    // first, and once the service has it the pull takes the service's record as usual.
    void aPullAfterAFailedPushKeepsTheLocalValue()
    {
        // Differs from the local stone theme set below, so a pull that took the service's record
        // would be noticed.
        m_cloud->domains[QStringLiteral("ui")] = {{QStringLiteral("ui_theme"), QStringLiteral("dark")}};
        m_cloud->domains[QStringLiteral("dictation")] = {{QStringLiteral("polish_mode"), QStringLiteral("email")}};
        config().uiTheme = UiTheme::Stone;
        m_store->persist();
        m_cloud->putStatus[QStringLiteral("ui")] = 503;
        bool threw = false;
        // The dictation domain is accepted here and loses its mark; ui is refused, so the service
        // keeps "dark" and ui stays marked.
        runTask(pushTheLocalSettings(m_base, config(), &threw));
        QVERIFY(threw);

        // Another device changed the polish mode meanwhile; the service still refuses the theme.
        m_cloud->domains[QStringLiteral("dictation")][QStringLiteral("polish_mode")] = QStringLiteral("code");
        // From here puts() counts only what the pull itself sends.
        m_service->clearRequests();
        pull();
        // The pull tries the marked domain once before it applies the record. The refusal leaves
        // the mark in place and does not make the pull throw.
        QCOMPARE(puts(QStringLiteral("ui")), 1);
        QCOMPARE(config().uiTheme, UiTheme::Stone);
        // Protection is per domain: dictation was confirmed, so the change from the other device
        // is taken although ui is held back in the same pull.
        QCOMPARE(config().polishMode, PolishMode::Code);
        QCOMPARE(ConfigStore().config().uiTheme, UiTheme::Stone);

        // The mark is stored, so that a restart keeps the theme too.
        QCOMPARE(UserDefaults::shared().value(QStringLiteral("murmela.sync.preferences.unconfirmed")).toStringList(),
            QStringList {QStringLiteral("ui")});
        m_cloud->putStatus.remove(QStringLiteral("ui"));
        m_service->clearRequests();
        pull();
        // The service accepts the theme this time, so the record read afterwards already says
        // "stone" and agrees with the local value.
        QCOMPARE(puts(QStringLiteral("ui")), 1);
        QCOMPARE(
            m_cloud->domains[QStringLiteral("ui")][QStringLiteral("ui_theme")].toString(), QStringLiteral("stone"));
        QCOMPARE(config().uiTheme, UiTheme::Stone);
        QVERIFY(PreferenceSyncMarks::shared().marked().isEmpty());

        // Confirmed: the service's value wins again.
        m_cloud->domains[QStringLiteral("ui")][QStringLiteral("ui_theme")] = QStringLiteral("dark");
        m_service->clearRequests();
        pull();
        // Without a mark the pull sends nothing, and "dark" replaces the local theme.
        QCOMPARE(puts(QStringLiteral("ui")), 0);
        QCOMPARE(config().uiTheme, UiTheme::Dark);
    }

    // The pull's read goes out; then the user changes the theme and its push starts. The read's
    // answer (the old theme) comes while the push is unanswered, or after the push was accepted.
    void aPullDoesNotRevertAPushInFlight_data()
    {
        QTest::addColumn<bool>("pushAnsweredFirst");
        QTest::newRow("push still in flight") << false;
        QTest::newRow("push accepted before the read's answer") << true;
    }

    void aPullDoesNotRevertAPushInFlight()
    {
        QFETCH(bool, pushAnsweredFirst);
        // Both values differ from what the push will send, so either one turning up locally means
        // that the old answer was applied.
        m_cloud->domains[QStringLiteral("ui")] = {{QStringLiteral("ui_theme"), QStringLiteral("dark")}};
        m_cloud->domains[QStringLiteral("dictation")] = {{QStringLiteral("polish_mode"), QStringLiteral("code")}};
        // Only this program's requests count: under load another program's client, whose service
        // had this port before, may ask it too, and wait on its kept answer.
        const auto isOurs = [](const RecordedRequest &request) {
            return request.header("authorization") == "Bearer " + kToken.toUtf8();
        };
        // Gives method and path in the order of arrival, which lets the test check both the number
        // of requests and which one came first.
        const auto ours = [this, isOurs] {
            QStringList held;
            for (const RecordedRequest &request : m_service->heldRequests()) {
                if (isOurs(request))
                    held.append(QString::fromLatin1(request.method) + u' ' + request.path);
            }
            return held;
        };
        // For a failure's message: every request the service keeps the answer of, in order.
        const auto heldRequests = [this, isOurs] {
            QStringList lines;
            for (const RecordedRequest &request : m_service->heldRequests())
                lines.append(QString::fromLatin1(request.method) + u' ' + request.path + u' '
                    + (isOurs(request) ? QStringLiteral("ours ") : QStringLiteral("a stranger's "))
                    + QString::fromUtf8(request.body.left(200)));
            return lines.join(u'\n');
        };
        // Requests are received and recorded, but their answers wait until they are released,
        // which lets the test choose the order of completion.
        m_service->holdResponses();
        // A QCoro task starts running when it is called, not when it is awaited, so the read goes
        // out as soon as the event loop turns.
        QCoro::Task<void> pulling = SyncService::syncPreferences(m_base, kToken, *m_store);
        QTRY_VERIFY2(ours().size() == 1, qPrintable(heldRequests()));
        // Nothing is marked yet, so the pull begins directly with its read and sends no PUT first.
        QCOMPARE(ours(), QStringList {QStringLiteral("GET /v1/sync/preferences")});

        // Changed only after the read has left, so the answer to that read cannot contain the new
        // theme.
        config().uiTheme = UiTheme::Stone;
        m_store->persist();
        bool threw = false;
        QCoro::Task<void> pushing = pushTheLocalSettings(m_base, config(), &threw);
        // Six are the held GET plus one PUT for each of dictation, privacy, notes, ui and notify;
        // without a reading style there is none for mind. All five wait at once, so the push does
        // not wait for one answer before sending the next.
        QTRY_VERIFY2(ours().size() == 6, qPrintable(heldRequests()));
        if (pushAnsweredFirst) {
            // Only this program's PUTs are answered; the read stays held and its answer becomes
            // outdated.
            m_service->releaseHeldWhere(
                [isOurs](const RecordedRequest &request) { return isOurs(request) && request.method == "PUT"; });
            runTask(std::move(pushing));
            // The marks are already gone while the read is still open. A pull that looked only at
            // the marks when its answer arrives would therefore take the old theme back.
            QVERIFY(PreferenceSyncMarks::shared().marked().isEmpty());
        }
        m_service->releaseHeld();
        runTask(std::move(pulling));
        // In the other row the task has already been moved into runTask and must not be run a
        // second time.
        if (!pushAnsweredFirst)
            runTask(std::move(pushing));
        QVERIFY(!threw);
        QCOMPARE(config().uiTheme, UiTheme::Stone);
        QCOMPARE(config().polishMode, PolishMode::Email); // the push's own domain too
        QCOMPARE(
            m_cloud->domains[QStringLiteral("ui")][QStringLiteral("ui_theme")].toString(), QStringLiteral("stone"));

        // The next pull reads what the push wrote.
        pull();
        QCOMPARE(config().uiTheme, UiTheme::Stone);
        QCOMPARE(config().polishMode, PolishMode::Email);
    }

    // A change whose push waits behind another one is marked at once; the pull sends it itself.
    void aChangeWaitingForItsPushIsNotReverted()
    {
        m_cloud->domains[QStringLiteral("ui")] = {{QStringLiteral("ui_theme"), QStringLiteral("dark")}};
        m_cloud->domains[QStringLiteral("dictation")] = {{QStringLiteral("polish_mode"), QStringLiteral("code")}};
        config().uiTheme = UiTheme::Stone;
        m_store->persist();
        // Marks the local settings without sending anything, as for a change whose push has not
        // started yet.
        SyncService::markPreferencesChanged();
        pull();
        QCOMPARE(config().uiTheme, UiTheme::Stone);
        // Only the theme was changed, but the mark covers dictation too, so the local email mode
        // is sent and wins over the service's "code".
        QCOMPARE(config().polishMode, PolishMode::Email);
        QCOMPARE(
            m_cloud->domains[QStringLiteral("ui")][QStringLiteral("ui_theme")].toString(), QStringLiteral("stone"));
        QVERIFY(PreferenceSyncMarks::shared().marked().isEmpty());
    }

    // Each row: the stored mind domain, one push, and the "mind_environment_prefs" it writes.
    void readMergeWrite_data()
    {
        QTest::addColumn<QJsonObject>("stored"); // the mind domain; empty: none
        QTest::addColumn<bool>("asText");
        QTest::addColumn<bool>("layout");
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QStringList>("removeKeys");
        QTest::addColumn<QJsonObject>("written");

        // Two levels matter here: colours and the image reference sit inside "overrides", while
        // "scope" and "favorites" stand beside it. The rows check that a write at one level keeps
        // the other.
        const QJsonObject stored = parsed(R"({"mind_environment_id":"sepia","mind_environment_prefs":{
            "overrides":{"textureIntensity":40,"accent":"ff0000","backgroundImageRef":{"version":4}},
            "scope":"global","favorites":["ink"]}})");
        // "accent" is both in the patch and among the removed keys. Removal wins, which leaves
        // only glassBlur 12.
        QTest::newRow("no mind domain: the patch without the removed keys")
            << QJsonObject() << false << false << parsed(R"({"glassBlur":12,"accent":"00ff00"})")
            << QStringList {QStringLiteral("accent")} << parsed(R"({"overrides":{"glassBlur":12}})");
        // The texture goes from 40 to 55 and the font is added, while the accent and the image
        // reference, which the patch does not name, must survive the write.
        QTest::newRow("overrides keep the background image reference")
            << stored << false << false << parsed(R"({"textureIntensity":55,"font":"serif"})") << QStringList()
            << parsed(R"({"overrides":{"textureIntensity":55,"font":"serif","accent":"ff0000",
                "backgroundImageRef":{"version":4}},"scope":"global","favorites":["ink"]})");
        // "background" and "body" are not stored, and removing them is no error; "accent" goes
        // although the patch brings a new value for it.
        QTest::newRow("cleared colours go, even one the patch holds")
            << stored << false << false << parsed(R"({"accent":"0000ff"})")
            << QStringList {QStringLiteral("background"), QStringLiteral("accent"), QStringLiteral("body")}
            << parsed(R"({"overrides":{"textureIntensity":40,"backgroundImageRef":{"version":4}},
                "scope":"global","favorites":["ink"]})");
        // The domain arrives as JSON inside a string and has to be parsed before the merge; what
        // is written back is a plain object.
        QTest::newRow("a mind domain sent as text merges alike")
            << stored << true << false << parsed(R"({"textureIntensity":55})") << QStringList()
            << parsed(R"({"overrides":{"textureIntensity":55,"accent":"ff0000","backgroundImageRef":{"version":4}},
                "scope":"global","favorites":["ink"]})");
        QTest::newRow("a layout member replaces only itself")
            << stored << false << true << parsed(R"({"scope":"notebook"})") << QStringList()
            << parsed(R"({"overrides":{"textureIntensity":40,"accent":"ff0000","backgroundImageRef":{"version":4}},
                "scope":"notebook","favorites":["ink"]})");
        // An empty list is a value like any other: it replaces ["ink"] and is not skipped as
        // nothing to write.
        QTest::newRow("layout as text")
            << stored << true << true << parsed(R"({"favorites":[]})") << QStringList()
            << parsed(R"({"overrides":{"textureIntensity":40,"accent":"ff0000","backgroundImageRef":{"version":4}},
                "scope":"global","favorites":[]})");
    }

    void readMergeWrite()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(bool, asText);
        QFETCH(bool, layout);
        QFETCH(QJsonObject, patch);
        QFETCH(QStringList, removeKeys);
        QFETCH(QJsonObject, written);
        // For the first row the domain is not created at all, so the merge starts from nothing.
        if (!stored.isEmpty())
            m_cloud->domains[QStringLiteral("mind")] = stored;
        m_cloud->mindAsText = asText;
        if (layout)
            runTask(SyncService::pushMindEnvironmentLayoutMerge(m_base, kToken, patch));
        else
            runTask(SyncService::pushMindEnvironmentOverrides(m_base, kToken, patch, removeKeys));
        const QList<test::RecordedRequest> writes
            = m_service->requests("PUT", QStringLiteral("/v1/sync/preferences/domains/mind"));
        // One cycle ends in one write, made from the stored members and the patch together.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().header("authorization"), "Bearer " + kToken.toUtf8());
        // The body is compared in full, so it may carry the preferences only. The stored
        // "mind_environment_id" must not be sent back with them.
        QCOMPARE(writes.first().jsonBody(), (QJsonObject {{QStringLiteral("mind_environment_prefs"), written}}));
        QVERIFY(PreferenceSyncMarks::shared().marked().isEmpty());
    }

    void anUnreadableDomainsReplyWritesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body is well formed here, so the status alone has to stop the write.
        QTest::newRow("401") << 401 << QByteArray(R"({"domains":{}})");
        QTest::newRow("500") << 500 << QByteArray(R"({"domains":{}})");
        QTest::newRow("no domains") << 200 << QByteArray(R"({"mind":{}})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }

    void anUnreadableDomainsReplyWritesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_cloud->domainsStatus = status;
        m_cloud->domainsBody = body;
        runTask(SyncService::pushMindEnvironmentOverrides(m_base, kToken, parsed(R"({"glassBlur":3})"), {}));
        runTask(SyncService::pushMindEnvironmentLayoutMerge(m_base, kToken, parsed(R"({"scope":"reading"})")));
        // Without the stored members a write would consist of the patch alone and would wipe the
        // others, such as the image reference, so neither push sends a PUT.
        QCOMPARE(puts(QStringLiteral("mind")), 0);
        // Dropped, and still marked: a pull does not take them back.
        QCOMPARE(PreferenceSyncMarks::shared().marked(),
            (QStringList {
                QStringLiteral("mind_environment_prefs/overrides"), QStringLiteral("mind_environment_prefs/scope")}));
    }

    // Started together, the second cycle reads only after the first has written.
    void thePushesRunOneCycleAtATime()
    {
        // Both tasks start here, before either is run to its end. If both read the empty domain
        // first, the later write would carry only its own part, {"scope":"notebook"}, and drop the
        // glassBlur just written.
        QCoro::Task<void> overrides
            = SyncService::pushMindEnvironmentOverrides(m_base, kToken, parsed(R"({"glassBlur":9})"), {});
        QCoro::Task<void> layout
            = SyncService::pushMindEnvironmentLayoutMerge(m_base, kToken, parsed(R"({"scope":"notebook"})"));
        runTask(std::move(overrides));
        runTask(std::move(layout));
        QCOMPARE(m_cloud->domains[QStringLiteral("mind")][QStringLiteral("mind_environment_prefs")].toObject(),
            parsed(R"({"overrides":{"glassBlur":9},"scope":"notebook"})"));
    }

    // Each part of the Mind appearance answers through the registry; a part without a handler
    // keeps nothing, and the other part still works.
    void theRegistryHandsEachPartToItsHandler()
    {
        auto style = std::make_shared<RecordingReadingStyle>();
        MindPreferenceHandlers::installReadingStyle(style);
        // A single installed part is enough for the appearance to count as kept, and for the push
        // below to include the mind domain.
        QVERIFY(MindAppearanceSink::shared().keepsAppearance());
        bool threw = false;
        runTask(pushTheLocalSettings(m_base, config(), &threw));
        QVERIFY(!threw);
        QCOMPARE(m_cloud->domains[QStringLiteral("mind")][QStringLiteral("mind_environment_id")].toString(),
            QStringLiteral("linen"));
        // Carries a style and preferences, though only the style has a handler. The preferences
        // must be passed over without disturbing the style.
        m_cloud->recordBody = QByteArray(R"({"polish_mode":"email","mind_environment_id":"ink",)"
                                         R"("mind_environment_prefs":{"favorites":["ink"]}})");
        pull();
        QCOMPARE(style->pulledStyles, QStringList {QStringLiteral("ink")});
        // The part without a handler answers with no patch instead of an empty object, so there is
        // nothing to send.
        QVERIFY(!MindAppearanceSink::shared().remoteOverridePatch());
        MindPreferenceHandlers::installReadingStyle(nullptr);
        QVERIFY(!MindAppearanceSink::shared().keepsAppearance());
    }

    void thePullHandsTheEnvironmentToTheMindAppearance()
    {
        auto mind = std::make_shared<RecordingMindAppearance>();
        MindAppearanceSink::install(mind);
        m_cloud->recordBody = QByteArray(R"({"polish_mode":"email","mind_environment_id":"soft-paper",
            "mind_environment_prefs":{"overrides":{"glassBlur":4,"backgroundImageRef":{"version":7}},
            "scope":"reading","favorites":["ink"]}})");
        pull();
        QCOMPARE(mind->pulledStyles, QStringList {QStringLiteral("soft-paper")});
        QCOMPARE(mind->appliedPrefs.size(), 1);
        // The object arrives whole, with the image reference still inside, although that reference
        // is also handed over separately for the download.
        QCOMPARE(mind->appliedPrefs.first(), parsed(R"({"overrides":{"glassBlur":4,"backgroundImageRef":{"version":7}},
            "scope":"reading","favorites":["ink"]})"));
        QCOMPARE(mind->downloads, QList<QJsonObject> {parsed(R"({"version":7})")});

        // An unknown style is not handed on; members with a refused push are left out, and the
        // next pull sends them again from the store.
        m_cloud->domainsStatus = 500;
        // The read of the domains fails, so the merge writes nothing and leaves "scope" marked.
        runTask(SyncService::pushMindEnvironmentLayoutMerge(m_base, kToken, parsed(R"({"scope":"global"})")));
        // The value the pull will send for the marked member; it differs from the "reading" in the
        // record below.
        mind->layout = parsed(R"({"scope":"global"})");
        m_cloud->recordBody = QByteArray(R"({"polish_mode":"email","mind_environment_id":"plaid",
            "mind_environment_prefs":{"overrides":{"glassBlur":4},"scope":"reading","favorites":["ink"]}})");
        // The domains still answer 500, so sending the scope again fails as well. The mark stays,
        // and the record's scope is withheld from the sink.
        pull();
        QCOMPARE(mind->pulledStyles.size(), 1);
        QCOMPARE(mind->appliedPrefs.last(), parsed(R"({"overrides":{"glassBlur":4},"favorites":["ink"]})"));
        // The overrides of this record hold no image reference, so there is nothing new to
        // download.
        QCOMPARE(mind->downloads.size(), 1);

        m_cloud->domainsStatus = 200;
        m_cloud->domainsBody.reset();
        m_service->clearRequests();
        pull();
        QCOMPARE(puts(QStringLiteral("mind")), 1);
        // The earlier attempts stored nothing, so the merge into an empty domain writes the scope
        // alone.
        QCOMPARE(m_cloud->domains[QStringLiteral("mind")][QStringLiteral("mind_environment_prefs")].toObject(),
            parsed(R"({"scope":"global"})"));
        // The mark was cleared by the accepted write before the record was applied, so "scope" is
        // handed over again. It reads "reading" because recordBody is fixed and does not follow
        // the domains.
        QCOMPARE(mind->appliedPrefs.last().value(QStringLiteral("scope")).toString(), QStringLiteral("reading"));
        QVERIFY(PreferenceSyncMarks::shared().marked().isEmpty());
    }
};

// The test class is declared in this source file, so the meta-object code that moc generates for
// Q_OBJECT has to be included below; without it the program would not link.
MURMELA_TEST_GUILESS_MAIN(TestPreferencesSync)
#include "tst_preferencessync.moc"
