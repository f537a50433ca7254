#pragma once

#include <QWidget>

#include "foundation/config/NotificationPreferences.h"
#include "settings/ui/SettingsContext.h"

class QLineEdit;

namespace murmela {

class SettingsPage;

// The Notifications tab: reminders, smart notes, the desktop's permission, pressure, quiet hours,
// categories and the update policy. Each change is stored at once and its group sent to the
// account with a token refreshed first; signed out, nothing is sent.
class SettingsNotificationsTab final : public QWidget
{
    Q_OBJECT

public:
    enum class SystemStatus { notDetermined, authorized, denied };

    explicit SettingsNotificationsTab(const SettingsContext &context, QWidget *parent = nullptr);

    SystemStatus systemStatus() const { return m_systemStatus; }
    const NotificationPreferences &categories() const { return m_prefs; }
    QLineEdit *quietStartField() const { return m_quietStart; }
    QLineEdit *quietEndField() const { return m_quietEnd; }
    void commitQuietHours();
    void setCategory(bool NotificationPreferences::*field, bool on);

Q_SIGNALS:
    // A push has had its answer (or was not sent): for the tests, and nothing else.
    void pushFinished();

private:
    void pushNotify();
    void pushFields(QJsonObject fields);
    void refreshSystemStatus();

    SettingsContext m_context;
    SettingsPage *m_page;
    NotificationPreferences m_prefs;
    SystemStatus m_systemStatus = SystemStatus::notDetermined;
    QLineEdit *m_quietStart;
    QLineEdit *m_quietEnd;
};

} // namespace murmela
