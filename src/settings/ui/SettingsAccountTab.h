#pragma once

#include <optional>

#include <QWidget>

#include "account/AccountSecurityClient.h"
#include "settings/ui/SettingsContext.h"

namespace murmela {

class SettingsPage;

// The Account tab: who is signed in, the account's security score and its latest devices, and
// the account actions. Loads run in tasks that find the tab through a QPointer.
class SettingsAccountTab final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDevicesShown = 5;

    explicit SettingsAccountTab(const SettingsContext &context, QWidget *parent = nullptr);

    const QList<AccountDeviceCard> &devices() const { return m_devices; }
    std::optional<qint64> securityScore() const { return m_score; }
    const std::optional<QString> &loadError() const { return m_loadError; }

    void loadAccountSecurity();
    void applyLoaded(const AccountSecuritySummary &summary, const QList<AccountDeviceCard> &devices);
    void applyFailure();

Q_SIGNALS:
    // A load has ended, with whatever it found.
    void loadFinished();

private:
    SettingsContext m_context;
    SettingsPage *m_page;
    QList<AccountDeviceCard> m_devices;
    std::optional<qint64> m_score;
    std::optional<QString> m_level;
    std::optional<QString> m_loadError;
};

} // namespace murmela
