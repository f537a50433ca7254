#pragma once

#include <functional>
#include <optional>

#include <QGroupBox>
#include <QList>

#include <QCoro/QCoroTask>

#include "self/context/SelfCalendarService.h"
#include "self/context/SelfContextSync.h"
#include "self/context/SelfGitHubService.h"
#include "self/context/SelfMailService.h"
#include "self/context/SelfSlackService.h"
#include "self/window/SelfWindowHooks.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// What the assistant was last told of the desktop: each time it is shown or refreshed it runs the
// context sync, then lists the busy slots, unread mail, Slack mentions and GitHub items of the
// sources switched on. A failed sync shows its error and keeps the lists. Main thread.
class SelfContextPanel final : public QGroupBox
{
    Q_OBJECT

public:
    using SessionProvider = std::function<QCoro::Task<std::optional<SelfSession>>()>;
    static constexpr int kMailRows = 5;
    static constexpr int kSlackRows = 3;
    static constexpr int kGitHubRows = 5;

    SelfContextPanel(SessionProvider session, SelfContextSources sources, QWidget *parent = nullptr);

    QCoro::Task<void> reload();

    bool busy() const { return m_busy; }
    std::optional<QString> errorMessage() const { return m_error; }
    const QList<SelfCalendarService::BusySlot> &calendarBusySlots() const { return m_calendar; }
    const QList<SelfMailService::MailItem> &mailItems() const { return m_mail; }
    const QList<SelfSlackService::Mention> &slackItems() const { return m_slack; }
    const QList<SelfGitHubService::Item> &githubItems() const { return m_github; }

Q_SIGNALS:
    // A reload ended, with or without an error.
    void reloaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    SessionProvider m_session;
    SelfContextSources m_sources;
    QList<SelfCalendarService::BusySlot> m_calendar;
    QList<SelfMailService::MailItem> m_mail;
    QList<SelfSlackService::Mention> m_slack;
    QList<SelfGitHubService::Item> m_github;
    std::optional<QString> m_error;
    bool m_busy = false;
    QLabel *m_errorLabel;
    QPushButton *m_refresh;
    QWidget *m_groups = nullptr;
    QVBoxLayout *m_layout;
};

} // namespace murmela
