// Privacy: where the user's data goes and how long it stays.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/AccountHttp.h"
#include "account/AuthStore.h"
#include "account/UserPreferencesClient.h"
#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "clipboard/settings/ClipboardSettingsSection.h"
#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/PlainLabel.h"
#include "settings/ui/SettingsContext.h"
#include "settings/ui/SettingsPage.h"
#include "settings/ui/SettingsPrivacyTab.h"
#include "storage/VoiceRecords.h"

namespace murmela {

using uitext::t;

namespace {

// The radio buttons report a position, and this list turns it back into a mode. The two labels in
// the privacy mode section are written out by hand in the same order, Standard at 0 and Private at
// 1, so both must change together.
const QList<PrivacyMode> kModes {PrivacyMode::Standard, PrivacyMode::Private};
// The labels are built by walking this list, so its order alone decides both what is shown and
// what a picked index means: index 2 is Days90.
const QList<HistoryRetention> kRetentions {
    HistoryRetention::Days7, HistoryRetention::Days30, HistoryRetention::Days90, HistoryRetention::Forever};
// Runs parallel to the labels of the voice retention picker: position 0 is "forever", stored as 0
// days, and position 2 is 30 days. A new entry needs a label at the same position.
const QList<int> kVoiceDays {0, 7, 30, 90};
// The least size that gets stored. The spin box itself goes down to 0, so the floor is applied
// when an edit ends.
constexpr double kMinimumVoiceGB = 0.5;

// A section button drawn flat, with the link colour and a hand cursor. The URL is copied into the
// press handler because the press comes long after this call has returned.
QPushButton *linkButton(QGroupBox *section, const QString &label, const QUrl &url)
{
    QPushButton *link = SettingsPage::button(section, label, [url] { QDesktopServices::openUrl(url); });
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setForegroundRole(QPalette::Link);
    return link;
}

// The account's scripts record: the switch and its three sub-switches as stored, an empty object
// when the account has none yet; none when it could not be read.
QCoro::Task<std::optional<QJsonObject>> fetchScripts(AuthStore *auth, QString base)
{
    auto pendingToken = auth->validAccessToken(base);
    const QString token = co_await pendingToken;
    AccountHttp::Request request;
    request.url = AccountHttp::joined(base, QStringLiteral("/sync/preferences"));
    if (!request.url.isValid())
        co_return std::nullopt;
    request.bearerToken = token;
    auto pendingReply = AccountHttp::exchange(request);
    const AccountHttp::Reply reply = co_await pendingReply;
    // Any other status means "not read", never "empty". The two must stay apart: an empty record
    // lets saveScripts() send the defaults, which after a failed read would replace choices the
    // account holds.
    if (reply.status != 200)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        co_return std::nullopt;
    // A missing key or a value that is not an object comes out as an empty object, which still
    // counts as read.
    co_return document.object().value(QStringLiteral("mind_scripts_lite")).toObject();
}

QCoro::Task<void> loadScripts(QPointer<SettingsPrivacyTab> tab, AuthStore *auth, QString base)
{
    // Signed out there is no account to ask, and the tab keeps what it has.
    if (!auth->isLoggedIn())
        co_return;
    try {
        auto pendingFetch = fetchScripts(auth, base);
        // The tab can be destroyed during this wait, so the pointer is tested afterwards and not
        // before.
        const std::optional<QJsonObject> scripts = co_await pendingFetch;
        if (tab && scripts)
            tab->scriptsLoaded(*scripts);
    } catch (...) {
        // A failed load leaves the switch where it was.
    }
}

// The record to send for the switch at `enabled`: the sub-switches as the account holds them, the
// service's defaults only for those it holds none of.
QJsonObject scriptsRecord(const QJsonObject &stored, bool enabled)
{
    // These three keys are also the filter: the loop walks this record and not the stored one, so
    // other keys the account holds are not copied. With {"after_ready_analyze": false} stored, the
    // result is false, true, false, plus "enabled".
    QJsonObject record {{QStringLiteral("after_ready_analyze"), true},
        {QStringLiteral("after_research_briefing"), true}, {QStringLiteral("after_ready_related"), false}};
    for (auto it = record.begin(); it != record.end(); ++it) {
        // Only a real boolean replaces a default. A missing key yields an undefined value, which
        // fails isBool() and leaves the default standing.
        if (const QJsonValue value = stored.value(it.key()); value.isBool())
            it.value() = value;
    }
    // Comes from the argument alone. The loop has no "enabled" key to look up, so an older stored
    // position cannot win over the user's choice.
    record.insert(QStringLiteral("enabled"), enabled);
    return record;
}

// Reads the record if needed, sends it with the new position, then reports to the tab. A save ends
// in scriptsLoaded() and scriptsSaved(), an unread record in scriptsNotSent() and scriptsSaved(),
// and an exception after the read in scriptsSaved() alone. The parameters are taken by value since
// the task runs on after its caller has returned.
QCoro::Task<void> saveScripts(
    QPointer<SettingsPrivacyTab> tab, AuthStore *auth, QString base, std::optional<QJsonObject> stored, bool enabled)
{
    // Declared outside the try block because the decision to turn the switch back is made after
    // it.
    bool unread = false;
    try {
        // Read first when the tab could not: the sub-switches are never overwritten unread.
        if (!stored) {
            auto pendingFetch = fetchScripts(auth, base);
            stored = co_await pendingFetch;
        }
        unread = !stored;
        if (stored) {
            // The token used for reading stayed inside fetchScripts(), and there may have been no
            // read at all, so the save asks for its own.
            auto pendingToken = auth->validAccessToken(base);
            const QString token = co_await pendingToken;
            const QJsonObject fields {{QStringLiteral("mind_scripts_lite"), scriptsRecord(*stored, enabled)}};
            auto pendingSave = UserPreferencesClient::savePreferences(fields, base, token);
            co_await pendingSave;
            // What was just sent becomes the tab's stored record, so the next turn of the switch
            // need not read first.
            if (tab)
                tab->scriptsLoaded(fields.value(QStringLiteral("mind_scripts_lite")).toObject());
        }
    } catch (...) {
        // No session or no answer: the switch keeps the position the user chose.
    }
    // Nothing was sent when the record stayed unread: the switch shows the account's position again.
    if (tab && unread)
        tab->scriptsNotSent(!enabled);
    // Reached on every path, since exceptions end in the catch above. Without it the busy flag
    // would stay set and the switch would stay disabled. It comes after scriptsNotSent(), which
    // relies on the redraw done here.
    if (tab)
        tab->scriptsSaved();
}

} // namespace

// Adds the parts in the order they appear on the page. What depends on the sign-in or on the
// configuration sits in the two blocks and is built again on redraw(); the voice, legal and
// clipboard parts are built once and keep the values read here.
SettingsPrivacyTab::SettingsPrivacyTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_page(new SettingsPage(t(u"settings.tab.privacy"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Both stores are dereferenced unchecked, so the context must carry them. The blocks keep
    // these references and use them on each rebuild, so the stores have to outlive the tab.
    ConfigStore &store = *m_context.configStore;
    AuthStore &auth = *m_context.authStore;
    const SettingsActions &actions = m_context.actions;
    SettingsPage *page = m_page;

    // Reads the configuration and the sign-in state afresh on every run, so nothing drawn here has
    // to be updated in place.
    page->addBlock([this, &store, &auth, page](QVBoxLayout *into) {
        const SettingsActions &actions = m_context.actions;
        const AppConfig &config = store.config();
        QGroupBox *cloud
            = SettingsPage::section(into, t(u"settings.privacy.cloudSync"), t(u"settings.privacy.cloudSyncMasterHint"));
        if (auth.isLoggedIn()) {
            SettingsPage::toggle(
                cloud, t(u"settings.privacy.cloudSyncMaster"), config.cloudSyncEnabled, [page, actions](bool on) {
                    // The callbacks are optional. Each is tested first because calling an empty
                    // std::function throws.
                    if (actions.onCloudSyncEnabledChange)
                        actions.onCloudSyncEnabledChange(on);
                    // Asked for after the callback, so the rebuilt controls show what the
                    // configuration holds once the change was handled.
                    page->redraw();
                });
            // Keeps the opt-in group, its hint and the trust link together as one widget of the
            // block. It is created without a parent and gets one when it is added to the layout
            // below.
            auto *holder = new QWidget;
            auto *holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            QGroupBox *optIn = SettingsPage::section(holderLayout, t(u"settings.privacy.optIn.title"));
            SettingsPage::toggle(
                optIn, t(u"settings.privacy.optIn.history"), config.cloudHistorySync, [page, actions](bool on) {
                    if (actions.onCloudHistorySyncChange)
                        actions.onCloudHistorySyncChange(on);
                    page->redraw();
                });
            // A two-way storage choice shown as a switch: on is CloudSync, and anything else in
            // the configuration shows as off.
            SettingsPage::toggle(optIn, t(u"settings.privacy.optIn.notes"),
                config.notesStorage == NotesStorage::CloudSync, [page, actions](bool on) {
                    if (actions.onNotesStorageChange)
                        actions.onNotesStorageChange(on ? NotesStorage::CloudSync : NotesStorage::LocalOnly);
                    page->redraw();
                });
            holderLayout->addWidget(SettingsPage::footerLabel(t(u"settings.privacy.optIn.hint"), holder));
            const QUrl trust = HubLegalLinks::trustCenter(config.hubURL, config.uiLanguage);
            auto *trustLink = new QPushButton(t(u"settings.privacy.optIn.trustLink"), holder);
            trustLink->setFlat(true);
            trustLink->setCursor(Qt::PointingHandCursor);
            QObject::connect(
                trustLink, &QPushButton::clicked, trustLink, [trust] { QDesktopServices::openUrl(trust); });
            holderLayout->addWidget(trustLink, 0, Qt::AlignLeft);
            into->addWidget(holder);
        } else {
            auto *needed = plainLabel(t(u"settings.privacy.signInRequired"), cloud);
            needed->setObjectName(QStringLiteral("signInRequired"));
            needed->setWordWrap(true);
            SettingsPage::tint(needed, SettingsPage::Tone::warning);
            SettingsPage::rows(cloud)->addWidget(needed);
            SettingsPage::button(cloud, t(u"menu.signIn"), actions.onShowLogin);
        }

        // The text under the group follows the chosen mode, which is one reason the pick below
        // ends in a redraw.
        const bool isPrivate = config.privacyMode == PrivacyMode::Private;
        QGroupBox *mode = SettingsPage::section(into, t(u"settings.privacy.privacyMode"),
            t(isPrivate ? u"settings.privacy.modePrivateHint" : u"settings.privacy.modeStandardHint"));
        // The labels must stand in the order of kModes, since the index goes through that list
        // both ways: Private is checked as 1, and a pick of 1 is reported as Private.
        SettingsPage::radios(
            mode, {t(u"settings.privacy.modeStandard"), t(u"settings.privacy.modePrivate")},
            int(kModes.indexOf(config.privacyMode)),
            [page, actions](int index) {
                if (actions.onPrivacyModeChange)
                    actions.onPrivacyModeChange(kModes.value(index));
                page->redraw();
            },
            t(u"settings.privacy.modeLabel"));

        QStringList retentionLabels;
        for (HistoryRetention each : kRetentions)
            retentionLabels.append(displayName(each));
        QGroupBox *retention = SettingsPage::section(
            into, t(u"settings.privacy.retentionSection"), t(u"settings.privacy.retentionHint"));
        SettingsPage::radios(
            retention, retentionLabels, int(kRetentions.indexOf(config.historyRetention)),
            [page, actions](int index) {
                if (actions.onHistoryRetentionChange)
                    actions.onHistoryRetentionChange(kRetentions.value(index));
                page->redraw();
            },
            t(u"settings.privacy.retentionLabel"));
    });

    // The voice library's audio: its own preferences, each change running its retention pass.
    QGroupBox *voice
        = SettingsPage::section(page->column(), t(u"settings.voice.section"), t(u"settings.voice.privacy"));
    // A copy for the two handlers below. It may be empty, hence the test before each call.
    const auto retain = m_context.services.applyVoiceRetention;
    // Any count of zero or less means "forever" and is looked up as 0, at position 0. A stored 30
    // is found at position 2.
    const int days = VoiceLibraryPreferences::audioRetentionDays();
    SettingsPage::picker(voice, t(u"settings.voice.retention"),
        {t(u"voice.retention.forever"), t(u"voice.retention.days7"), t(u"voice.retention.days30"),
            t(u"voice.retention.days90")},
        int(kVoiceDays.indexOf(days <= 0 ? 0 : days)), [retain](int index) {
            // The fallback of 30 matters: an index outside the list, such as -1, would otherwise
            // give 0, and 0 stands for keeping the audio forever.
            UserDefaults::shared().setValue(
                QString::fromLatin1(VoiceLibraryPreferences::kAudioRetentionDaysKey), kVoiceDays.value(index, 30));
            // Runs after the new value is stored, so that the pass can work with it.
            if (retain)
                retain();
        });
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(plainLabel(t(u"settings.voice.maxGB"), voice));
    sizeRow->addStretch(1);
    m_voiceMaxGB = new QDoubleSpinBox(voice);
    m_voiceMaxGB->setObjectName(QStringLiteral("voiceMaxGB"));
    m_voiceMaxGB->setAccessibleName(t(u"settings.voice.maxGB"));
    m_voiceMaxGB->setLocale(QLocale::system());
    m_voiceMaxGB->setDecimals(1);
    // The range starts below kMinimumVoiceGB on purpose of the handler below, which raises a
    // smaller entry once editing ends.
    m_voiceMaxGB->setRange(0, 1024 * 1024);
    m_voiceMaxGB->setSingleStep(0.5);
    m_voiceMaxGB->setValue(VoiceLibraryPreferences::audioMaxGB());
    m_voiceMaxGB->setKeyboardTracking(false);
    sizeRow->addWidget(m_voiceMaxGB);
    SettingsPage::rows(voice)->addLayout(sizeRow);
    // The signal also comes when the box merely loses focus, so the handler must cope with a value
    // nobody changed.
    connect(m_voiceMaxGB, &QDoubleSpinBox::editingFinished, this, [this, retain] {
        // An entry of 0.2 becomes 0.5 here and is written back to the box, so the number shown is
        // the number stored.
        const double gb = std::max(m_voiceMaxGB->value(), kMinimumVoiceGB);
        const double stored = VoiceLibraryPreferences::audioMaxGB();
        m_voiceMaxGB->setValue(gb);
        // An unchanged value is skipped only if the key exists. When it does not, the number shown
        // is stored even if it equals the one read, which makes it an explicit setting.
        if (gb == stored
            && UserDefaults::shared().contains(QString::fromLatin1(VoiceLibraryPreferences::kAudioMaxGBKey)))
            return;
        UserDefaults::shared().setValue(QString::fromLatin1(VoiceLibraryPreferences::kAudioMaxGBKey), gb);
        if (retain)
            retain();
    });
    // These two switches write straight to the user defaults, with no callback and no redraw. The
    // key is copied into the handler, as the argument is gone by the time of a click.
    const auto voiceSwitch = [voice](const QString &label, const QString &key) {
        SettingsPage::toggle(voice, label, UserDefaults::shared().boolValue(key, false),
            [key](bool on) { UserDefaults::shared().setValue(key, on); });
    };
    voiceSwitch(t(u"settings.voice.textOnly"), QStringLiteral("murmela.voice.text_only"));
    voiceSwitch(t(u"settings.voice.cloudAudio"), QStringLiteral("murmela.voice.cloud_audio"));

    page->addBlock([this, &store, &auth, page](QVBoxLayout *into) {
        // Leaves the block empty while signed out. The sign-in handler at the end of this
        // constructor redraws it when that changes.
        if (!auth.isLoggedIn())
            return;
        const SettingsActions &actions = m_context.actions;
        QGroupBox *mind = SettingsPage::section(
            into, t(u"settings.privacy.mindSection"), t(u"settings.privacy.mindEncryptionHint"));
        SettingsPage::toggle(
            mind, t(u"settings.privacy.mindEncryption"), store.config().mindE2EEncryption, [page, actions](bool on) {
                if (actions.onMindE2EEncryptionChange)
                    actions.onMindE2EEncryptionChange(on);
                page->redraw();
            });
        QGroupBox *scripts = SettingsPage::section(
            into, t(u"settings.privacy.mindScriptsSection"), t(u"settings.privacy.mindScriptsLiteHint"));
        // Every rebuild makes a new checkbox from m_scriptsEnabled. The position therefore lives
        // in the tab and has to be set there before a redraw.
        m_scriptsSwitch = SettingsPage::toggle(
            scripts, t(u"settings.privacy.mindScriptsLite"), m_scriptsEnabled, [this](bool on) { userSetScripts(on); });
        m_scriptsSwitch->setObjectName(QStringLiteral("mind-scripts-lite-toggle"));
        // Disabled while a save is running, so the user cannot start a second one that races the
        // first.
        m_scriptsSwitch->setEnabled(!m_scriptsBusy);
    });

    const AppConfig &config = store.config();
    QGroupBox *legal
        = SettingsPage::section(page->column(), t(u"settings.privacy.legal"), t(u"settings.privacy.legalHint"));
    linkButton(
        legal, t(u"settings.privacy.privacyPolicy"), HubLegalLinks::privacyPolicy(config.hubURL, config.uiLanguage));
    linkButton(legal, t(u"settings.privacy.terms"), HubLegalLinks::termsOfService(config.hubURL, config.uiLanguage));

    // A snapshot taken once: the clipboard section starts from these values and is not part of a
    // block.
    ClipboardSettingsSection::Values clipboard;
    clipboard.clipboardEnabled = config.clipboardEnabled;
    clipboard.clipboardExcludePasswordManagers = config.clipboardExcludePasswordManagers;
    clipboard.clipboardRetention = config.clipboardRetention;
    clipboard.clipboardMaxItems = int(config.clipboardMaxItems);
    page->column()->addWidget(new ClipboardSettingsSection(
        clipboard, [onChange = actions.onClipboardSettingsChange](const ClipboardSettingsSection::Values &values) {
            // Passes all four values whichever one changed, so the receiver gets a complete set.
            if (onChange)
                onChange(values.clipboardEnabled, values.clipboardExcludePasswordManagers, values.clipboardRetention,
                    values.clipboardMaxItems);
        }));
    page->column()->addStretch(1);

    // Signing in or out changes what both blocks show, and a new session may belong to another
    // account, so the scripts record is asked for again.
    connect(&auth, &AuthStore::isLoggedInChanged, this, [this] {
        m_page->redraw();
        loadScriptsSetting();
    });
    loadScriptsSetting();
}

void SettingsPrivacyTab::loadScriptsSetting()
{
    // Started without waiting for it. The task holds the tab through a QPointer, made from `this`
    // here, and the text names the task.
    detach(loadScripts(this, m_context.authStore, m_context.configStore->config().apiBaseURL),
        QStringLiteral("knowledge-base scripts preference load"));
}

void SettingsPrivacyTab::scriptsLoaded(const QJsonObject &scripts)
{
    // The account's own value: shown, not sent back.
    m_scripts = scripts;
    const QJsonValue enabled = scripts.value(QStringLiteral("enabled"));
    // A record without a boolean "enabled", such as the empty one of a new account, shows as off.
    // It still counts as read, because m_scripts now holds a value.
    m_scriptsEnabled = enabled.isBool() && enabled.toBool();
    m_page->redraw();
}

// The position is taken over at once, before the account has answered. If m_scripts is still
// empty, saveScripts() reads the record before it sends anything.
void SettingsPrivacyTab::userSetScripts(bool enabled)
{
    m_scriptsEnabled = enabled;
    if (!m_context.authStore->isLoggedIn())
        return;
    // Set before the redraw, which draws the disabled switch, and before the task starts. A QCoro
    // task runs as soon as it is called, so setting the flag later could overwrite the reset in
    // scriptsSaved().
    m_scriptsBusy = true;
    m_page->redraw();
    detach(saveScripts(this, m_context.authStore, m_context.configStore->config().apiBaseURL, m_scripts, enabled),
        QStringLiteral("knowledge-base scripts preference save"));
}

void SettingsPrivacyTab::scriptsNotSent(bool before)
{
    // Does not redraw by itself: scriptsSaved() follows in the same task and does.
    m_scriptsEnabled = before;
}

void SettingsPrivacyTab::scriptsSaved()
{
    // Means that the attempt is over, whether or not it succeeded. The redraw brings the switch
    // back enabled, at the position held now.
    m_scriptsBusy = false;
    m_page->redraw();
}

} // namespace murmela

#include "moc_SettingsPrivacyTab.cpp"
