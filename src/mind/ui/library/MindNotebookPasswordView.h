#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace murmela {

class MindNotebookKeychain;
struct MindHostSession;

// Unlocks a password-protected notebook, gives one its first password, and changes or removes
// it. The password goes only to the service; the unlock token it returns is kept in the
// keychain. Changing or removing is offered only once the password was verified in this view.
class MindNotebookPasswordView final : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Verify, Set, Remove };
    // The fewest characters (as the user sees them) of a password.
    static constexpr int kMinimumLength = 8;

    MindNotebookPasswordView(QString notebookID, QString notebookTitle, std::function<void()> onUnlocked,
        MindNotebookKeychain *keychain, QWidget *parent = nullptr);

    bool locked() const { return m_locked; }
    Mode mode() const { return m_mode; }
    bool busy() const { return m_busy; }
    bool verified() const { return m_verified; }
    std::optional<QString> errorMessage() const { return m_error; }
    // Characters as the user sees them (grapheme clusters).
    static int visibleLength(const QString &text);

    QCoro::Task<void> refreshLockState();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The session for a call to the service, the view busy and its error cleared; none without a
    // session or once the view is gone.
    QCoro::Task<std::optional<MindHostSession>> beginCall();
    QCoro::Task<void> verify();
    QCoro::Task<void> setPassword();
    QCoro::Task<void> removePassword();
    // A change of the password by the service call `call` gives for the session; once the
    // service took it, the unlock token kept for the old one is dropped and `changed` settles
    // the view.
    template <typename Call> QCoro::Task<void> changePassword(Call call, std::function<void()> changed);
    void setMode(Mode mode);
    void update();

    QString m_notebookID;
    std::function<void()> m_onUnlocked;
    MindNotebookKeychain *m_keychain;
    bool m_locked = false;
    // Until the service has said the notebook has no password, the view offers none to set.
    bool m_lockKnown = false;
    Mode m_mode = Mode::Verify;
    bool m_busy = false;
    bool m_verified = false;
    bool m_shownOnce = false;
    // Bumped by each answer of the service that settles the lock, so an older look at it gives way.
    int m_lockAnswers = 0;
    std::optional<QString> m_error;

    QStackedWidget *m_screens;
    QLineEdit *m_verifyField;
    QPushButton *m_unlock;
    QPushButton *m_change;
    QPushButton *m_toRemove;
    QLineEdit *m_newField;
    QLineEdit *m_confirmField;
    QPushButton *m_save;
    QLineEdit *m_removeField;
    QPushButton *m_remove;
    QPushButton *m_enable;
    QLabel *m_errorLabel;
};

} // namespace murmela
