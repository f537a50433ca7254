#include "settings/ui/SettingsAdvancedTab.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "dictation/session/AudioFeedback.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/PlainLabel.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

using uitext::t;

namespace {

const QList<PasteMethod> kPasteMethods {PasteMethod::Auto, PasteMethod::Accessibility, PasteMethod::Clipboard};

QCoro::Task<void> check(QPointer<SettingsAdvancedTab> tab, std::function<QCoro::Task<void>()> run)
{
    auto pendingCheck = run();
    co_await pendingCheck;
    if (tab)
        tab->checkFinished();
}

} // namespace

SettingsAdvancedTab::SettingsAdvancedTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_page(new SettingsPage(t(u"settings.tab.advanced"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    const SettingsActions &actions = m_context.actions;
    const SettingsServices &services = m_context.services;
    ConfigStore &store = *m_context.configStore;

    m_page->addBlock([this](QVBoxLayout *into) {
        const SettingsServices &services = m_context.services;
        const SettingsUpdateState state = services.updateState ? services.updateState() : SettingsUpdateState {};
        QGroupBox *updates
            = SettingsPage::section(into, t(u"settings.advanced.updates"), t(u"settings.advanced.updatesHint"));
        QLabel *version = SettingsPage::valueRow(updates, t(u"settings.advanced.appVersion"), state.currentVersion);
        version->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        SettingsPage::button(updates, t(u"settings.advanced.checkUpdates"),
            services.checkForUpdatesNow ? std::function<void()>([this] { checkForUpdates(); }) : nullptr);
        if (state.isBelowMinSupported) {
            QLabel *below = SettingsPage::hintLabel(t(u"settings.advanced.belowMin"), updates);
            below->setObjectName(QStringLiteral("belowMin"));
            SettingsPage::tint(below, SettingsPage::Tone::warning);
            SettingsPage::rows(updates)->addWidget(below);
        }
        if (state.isUpdateAvailable && state.latestVersion) {
            QPushButton *update = SettingsPage::button(updates,
                t(u"main.updateButton") + QStringLiteral(" (") + *state.latestVersion + QStringLiteral(")"),
                m_context.actions.onOpenUpdate);
            update->setObjectName(QStringLiteral("updateButton"));
            update->setDefault(true);
            SettingsPage::button(updates, t(u"settings.advanced.releaseNotes"), services.openReleaseNotes)
                ->setObjectName(QStringLiteral("releaseNotes"));
        }
        if (!m_updateStatus.isEmpty()) {
            QLabel *status = SettingsPage::hintLabel(m_updateStatus, updates);
            status->setObjectName(QStringLiteral("updateStatus"));
            SettingsPage::rows(updates)->addWidget(status);
        }
    });

    m_page->addBlock([this, &store](QVBoxLayout *into) {
        QGroupBox *dictation
            = SettingsPage::section(into, t(u"settings.advanced.dictation"), t(u"settings.advanced.pasteHint"));
        SettingsPage::picker(dictation, t(u"settings.advanced.pasteMethod"),
            {t(u"settings.advanced.pasteAuto"), t(u"settings.advanced.pasteAccessibility"),
                t(u"settings.advanced.pasteClipboard")},
            int(kPasteMethods.indexOf(store.config().pasteMethod)), [this](int index) {
                if (m_context.actions.onPasteMethodChange)
                    m_context.actions.onPasteMethodChange(kPasteMethods.value(index, PasteMethod::Auto));
                m_page->redraw();
            });
    });

    // Read by the feedback itself each time it would play; this desktop has no haptic device, so
    // that switch is only kept.
    QGroupBox *feedback = SettingsPage::section(m_page->column(), t(u"settings.feedback.section"));
    const auto feedbackSwitch = [feedback](const QString &label, const char *key, bool value) {
        SettingsPage::toggle(feedback, label, value,
            [key = QString::fromLatin1(key)](bool on) { UserDefaults::shared().setValue(key, on); });
    };
    feedbackSwitch(t(u"settings.feedback.voice"), AudioFeedback::kVoiceFeedbackKey, AudioFeedback::voiceEnabled());
    feedbackSwitch(t(u"settings.feedback.haptic"), AudioFeedback::kHapticFeedbackKey, AudioFeedback::hapticEnabled());
    feedbackSwitch(t(u"settings.feedback.sound"), AudioFeedback::kSoundFeedbackKey, AudioFeedback::soundEnabled());

    QGroupBox *tools = SettingsPage::section(m_page->column(), t(u"settings.advanced.tools"));
    SettingsPage::button(tools, t(u"menu.offlineModel"), actions.onOpenOfflineModel);

    QGroupBox *maintenance = SettingsPage::section(m_page->column(), t(u"settings.advanced.maintenance"));
    SettingsPage::button(maintenance, t(u"menu.accessibilitySettings"), actions.onOpenAccessibility);
    SettingsPage::button(maintenance, t(u"menu.openConfigFolder"), actions.onOpenConfigFolder);
    SettingsPage::button(maintenance, t(u"menu.openLogs"), actions.onOpenLogs);
    SettingsPage::button(maintenance, t(u"menu.resetOnboarding"), actions.onResetOnboarding);
    m_page->column()->addStretch(1);

    if (services.watchUpdates)
        services.watchUpdates(this, [this] { m_page->redraw(); });
}

QString SettingsAdvancedTab::statusAfterCheck(const SettingsUpdateState &state)
{
    if (state.isUpdateAvailable && state.latestVersion) {
        return AppLanguageStore::fillPlaceholders(
            t(u"main.updateBanner"), {*state.latestVersion, state.currentVersion});
    }
    // A check without an answer is no "up to date".
    if (state.lastCheckFailed)
        return t(u"settings.advanced.checkFailed");
    return t(u"settings.advanced.upToDate");
}

void SettingsAdvancedTab::checkForUpdates()
{
    m_updateStatus = t(u"main.checking");
    m_page->redraw();
    detach(check(this, m_context.services.checkForUpdatesNow), QStringLiteral("update check from the settings"));
}

void SettingsAdvancedTab::checkFinished()
{
    const SettingsUpdateState state
        = m_context.services.updateState ? m_context.services.updateState() : SettingsUpdateState {};
    m_updateStatus = statusAfterCheck(state);
    m_page->redraw();
    Q_EMIT updateCheckFinished();
}

} // namespace murmela

#include "moc_SettingsAdvancedTab.cpp"
