#pragma once

#include <QWidget>

#include "foundation/navigation/UnsavedInputHolder.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace murmela {

class LoginViewModel;

// The sign-in column: browser sign-in (the default action), e-mail sign-in and registration,
// single sign-on buttons, the advanced API address and the pairing hint. Texts follow the UI
// language. Owns its model; the owner listens to the model's signedIn(). What is typed counts as
// unsaved input, so that a window asked for again keeps it.
class LoginView final : public QWidget, public UnsavedInputHolder
{
    Q_OBJECT

public:
    explicit LoginView(LoginViewModel *model, QWidget *parent = nullptr);
    ~LoginView() override;

    LoginViewModel *model() const { return m_model; }
    bool holdsUnsavedInput() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void refresh();
    void rebuildProviders();
    void onBrowser();
    void onSubmit();

    LoginViewModel *m_model;
    QLabel *m_subtitle;
    QLabel *m_cloudHint;
    QLabel *m_apiCaption;
    QLineEdit *m_apiField;
    QPushButton *m_browserButton;
    QFrame *m_waitingBox;
    QLabel *m_waitingTitle;
    QLabel *m_waitingCode;
    QLabel *m_waitingTTL;
    QLabel *m_waitingHint;
    QLabel *m_orEmail;
    QLabel *m_pairingHint;
    QLineEdit *m_emailField;
    QLineEdit *m_nameField;
    QLineEdit *m_passwordField;
    QLabel *m_error;
    QPushButton *m_modeLink;
    QPushButton *m_submitButton;
    QWidget *m_providers;
    QVBoxLayout *m_providersLayout;
    QLabel *m_ssoHint;
    QPushButton *m_advancedLink;
    QTimer *m_countdown;
};

} // namespace murmela
