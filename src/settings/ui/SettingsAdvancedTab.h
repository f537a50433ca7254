#pragma once

#include <QWidget>

#include "settings/ui/SettingsContext.h"

namespace murmela {

class SettingsPage;

// The Advanced tab: version and update check, paste method, the feedback switches, the on-device
// model and the maintenance tools.
class SettingsAdvancedTab final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsAdvancedTab(const SettingsContext &context, QWidget *parent = nullptr);

    const QString &updateStatus() const { return m_updateStatus; }
    void checkForUpdates();
    // The status line for the checker's state after a check from this tab.
    static QString statusAfterCheck(const SettingsUpdateState &state);
    void checkFinished();

Q_SIGNALS:
    void updateCheckFinished();

private:
    SettingsContext m_context;
    SettingsPage *m_page;
    QString m_updateStatus;
};

} // namespace murmela
