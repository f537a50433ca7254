#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "self/context/SelfContextSync.h"
#include "self/window/SelfWindowHooks.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace murmela {

class SelfContextKeychain;

// Which context sources may feed the assistant: calendar, mail, Slack, GitHub and app focus,
// each a user-defaults switch. The Slack and GitHub tokens go to the keychain; the four source
// switches are mirrored into the account's preferences, one push at a time, ending on the last
// values. Switching the calendar on asks the calendar store for access. Main thread.
class SelfPermissionsView final : public QGroupBox
{
    Q_OBJECT

public:
    using SessionProvider = std::function<QCoro::Task<std::optional<SelfSession>>()>;
    enum class Row { calendar, mail, slack, github, appFocus };

    // `keychain` not owned; `session` is asked at each request.
    SelfPermissionsView(
        SessionProvider session, SelfContextSources sources, SelfContextKeychain &keychain, QWidget *parent = nullptr);

    QCheckBox *toggle(Row row) const;
    QLineEdit *slackTokenField() const { return m_slackToken; }
    QLineEdit *githubTokenField() const { return m_githubToken; }
    // The explanation shown when a source that leaves the computer, or app focus, is switched on.
    QMessageBox *firstRunAlert() const { return m_firstRun; }
    // Pushes of the preferences not yet answered, the one running included.
    bool pushing() const { return m_pushing; }

Q_SIGNALS:
    // The loading on first show has ended (tokens in their fields, the service's values applied).
    void loaded();
    // A push ended with nothing more to send.
    void pushesSettled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct RowWidgets
    {
        QCheckBox *toggle = nullptr;
        QLabel *note = nullptr;
    };

    void addRow(Row row, const char16_t *titleKey, const QString &badge, QLineEdit *tokenField);
    void onToggled(Row row, bool on);
    void showFirstRun(Row row);
    void requestPush();
    QCoro::Task<void> load();
    QCoro::Task<void> pushPrefs();
    QCoro::Task<void> updateCalendarAccess(bool enabled);
    // Written over the stored one, or deleted when blank; the row says when no keyring kept it.
    QCoro::Task<void> saveToken(Row row);
    void setTokenNote(Row row, bool kept);

    SessionProvider m_session;
    SelfContextSources m_sources;
    SelfContextKeychain &m_keychain;
    std::map<Row, RowWidgets> m_rows;
    QLineEdit *m_slackToken;
    QLineEdit *m_githubToken;
    QPointer<QMessageBox> m_firstRun;
    bool m_shown = false;
    bool m_pushing = false;
    bool m_pushAgain = false;
};

} // namespace murmela
