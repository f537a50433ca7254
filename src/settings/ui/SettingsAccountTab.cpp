#include "settings/ui/SettingsAccountTab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "account/AuthStore.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/PlainLabel.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

using uitext::t;

namespace {

QCoro::Task<void> load(QPointer<SettingsAccountTab> tab, AuthStore *auth, QString base)
{
    try {
        auto pendingToken = auth->validAccessToken(base);
        const QString token = co_await pendingToken;
        // Both at once; the summary's failure fails the load whatever the devices answer.
        auto summaryTask = AccountSecurityClient::fetchSummary(base, token);
        auto devicesTask = AccountSecurityClient::fetchDevices(base, token);
        std::optional<AccountSecuritySummary> summary;
        try {
            summary = co_await summaryTask;
        } catch (...) {
        }
        std::optional<QList<AccountDeviceCard>> devices;
        try {
            devices = co_await devicesTask;
        } catch (...) {
        }
        if (!tab)
            co_return;
        if (summary && devices)
            tab->applyLoaded(*summary, *devices);
        else
            tab->applyFailure();
    } catch (...) {
        if (tab)
            tab->applyFailure();
    }
}

} // namespace

SettingsAccountTab::SettingsAccountTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_page(new SettingsPage(t(u"settings.tab.account"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    m_page->addBlock([this](QVBoxLayout *into) {
        const AuthStore &auth = *m_context.authStore;
        const SettingsActions &actions = m_context.actions;
        QGroupBox *profile = SettingsPage::section(into, t(u"settings.account.profile"));
        if (!auth.isLoggedIn()) {
            QLabel *none = SettingsPage::footerLabel(t(u"settings.account.notSignedIn"), profile);
            SettingsPage::rows(profile)->addWidget(none);
            SettingsPage::button(profile, t(u"menu.signIn"), actions.onShowLogin);
            return;
        }
        SettingsPage::valueRow(profile, t(u"settings.account.email"), auth.email().value_or(t(u"menu.signedIn")));
        if (m_score && m_level) {
            QLabel *score = SettingsPage::valueRow(profile, t(u"settings.account.securityScore"),
                AppLanguageStore::fillPlaceholders(
                    t(u"settings.account.securityScoreValue"), {QString::number(*m_score), *m_level}));
            score->setObjectName(QStringLiteral("securityScore"));
            QFont medium = score->font();
            medium.setWeight(QFont::Medium);
            score->setFont(medium);
        }
        if (m_loadError) {
            QLabel *error = plainLabel(*m_loadError, profile);
            error->setObjectName(QStringLiteral("accountLoadError"));
            error->setWordWrap(true);
            SettingsPage::tint(error, SettingsPage::Tone::warning);
            SettingsPage::rows(profile)->addWidget(error);
        }
        if (!m_devices.isEmpty()) {
            QGroupBox *devices
                = SettingsPage::section(into, t(u"settings.account.devices"), t(u"settings.account.devicesHint"));
            devices->setObjectName(QStringLiteral("devices"));
            for (const AccountDeviceCard &device : m_devices.mid(0, kDevicesShown)) {
                QString value = device.platform;
                if (device.current.value_or(false))
                    value += QStringLiteral("  ·  ") + t(u"settings.account.deviceCurrent");
                SettingsPage::valueRow(devices, device.display_name, value)
                    ->setForegroundRole(QPalette::PlaceholderText);
            }
        }
        QGroupBox *security = SettingsPage::section(into, QString(), t(u"settings.account.securityHint"));
        SettingsPage::button(security, t(u"menu.signInBrowser"), actions.onSignInBrowser);
        SettingsPage::button(security, t(u"settings.account.openHubSecurity"), actions.onOpenHubSecurity);
        SettingsPage::button(security, t(u"menu.signOut"), actions.onSignOut);
        SettingsPage::button(security, t(u"menu.openHub"), actions.onOpenHub);
    });
    m_page->column()->addStretch(1);
    connect(m_context.authStore, &AuthStore::isLoggedInChanged, this, &SettingsAccountTab::loadAccountSecurity);
    loadAccountSecurity();
}

void SettingsAccountTab::loadAccountSecurity()
{
    if (!m_context.authStore->isLoggedIn()) {
        m_devices.clear();
        m_score.reset();
        m_level.reset();
        m_loadError.reset();
        m_page->redraw();
        Q_EMIT loadFinished();
        return;
    }
    m_page->redraw();
    detach(load(this, m_context.authStore, m_context.configStore->config().apiBaseURL),
        QStringLiteral("account security load"));
}

void SettingsAccountTab::applyLoaded(const AccountSecuritySummary &summary, const QList<AccountDeviceCard> &devices)
{
    m_score = summary.score;
    m_level = summary.level;
    m_devices = devices;
    m_loadError.reset();
    m_page->redraw();
    Q_EMIT loadFinished();
}

void SettingsAccountTab::applyFailure()
{
    // What an earlier load found stays on screen.
    m_loadError = t(u"settings.account.securityLoadFailed");
    m_page->redraw();
    Q_EMIT loadFinished();
}

} // namespace murmela

#include "moc_SettingsAccountTab.cpp"
