/*
 * Builds the sign-in form once and from then on keeps it in step with its model. Typed text goes
 * into the model through the textChanged handlers, and model changes come back through refresh,
 * which reads the state anew and sets the widgets from it. retranslate sets the fixed texts and
 * then runs rebuildProviders and refresh, so it also serves as the first fill. The sign-ins
 * themselves run in the model as detached tasks; the view only starts them.
 */
#include "account/ui/LoginView.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "account/LoginViewModel.h"
#include "account/ui/LoginTexts.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ScreenStyle.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QLabel *caption(QWidget *parent, TextRole role, Tone tone, bool centred)
{
    QLabel *label = ScreenStyle::label(parent, role, tone);
    label->setWordWrap(true);
    if (centred)
        label->setAlignment(Qt::AlignHCenter);
    return label;
}

QPushButton *linkButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // palette(link) takes the colour from the widget's palette, so no colour is fixed here.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(link); padding: 0; }"));
    return button;
}

QLineEdit *field(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setClearButtonEnabled(false);
    return edit;
}

} // namespace

LoginView::LoginView(LoginViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The view becomes the model's QObject parent and deletes it with itself. The caller must
    // neither delete the model nor use it after the view is gone.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(Grid::margin);
    column->setContentsMargins(Grid::page, Grid::page, Grid::page, Grid::page);

    auto *title = ScreenStyle::label(this, TextRole::Title2, Tone::Primary, true);
    title->setText(QStringLiteral("Murmela"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    m_subtitle = caption(this, TextRole::Body, Tone::Secondary, true);
    column->addWidget(m_subtitle);
    m_cloudHint = caption(this, TextRole::Caption, Tone::Secondary, true);
    column->addWidget(m_cloudHint);
    m_apiCaption = caption(this, TextRole::Caption, Tone::Secondary, true);
    m_apiCaption->setObjectName(QStringLiteral("login-api-caption"));
    column->addWidget(m_apiCaption);
    m_apiField = field(this, QStringLiteral("login-api-field"));
    column->addWidget(m_apiField);

    m_browserButton = new QPushButton(this);
    m_browserButton->setObjectName(QStringLiteral("login-browser"));
    // Qt lets a default button react to Return only inside a QDialog; in other windows the
    // shortcuts below do that work.
    m_browserButton->setDefault(true);
    m_browserButton->setMinimumHeight(32);
    column->addWidget(m_browserButton);

    m_waitingBox = new QFrame(this);
    m_waitingBox->setObjectName(QStringLiteral("login-browser-waiting"));
    m_waitingBox->setAccessibleName(QStringLiteral("login-browser-waiting"));
    // The selector names this one frame, so the labels inside it do not take on the background and
    // the rounded corners.
    m_waitingBox->setStyleSheet(QStringLiteral("#login-browser-waiting { border-radius: 8px; "
                                               "background-color: rgba(127, 127, 127, 0.12); }"));
    auto *waiting = new QVBoxLayout(m_waitingBox);
    waiting->setSpacing(Grid::spacing);
    waiting->setContentsMargins(Grid::margin, Grid::margin, Grid::margin, Grid::margin);
    m_waitingTitle = ScreenStyle::label(m_waitingBox, TextRole::Caption, Tone::Primary);
    ScreenStyle::applyText(m_waitingTitle, TextRole::Caption, false, true);
    m_waitingCode = ScreenStyle::label(m_waitingBox, TextRole::Title3);
    m_waitingCode->setObjectName(QStringLiteral("login-browser-code"));
    // The fixed-width font comes with a size of its own, so the size that the Title3 role gave the
    // label is copied over before the font is replaced.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_waitingCode->font().pointSizeF());
    m_waitingCode->setFont(mono);
    // Lets the user select the code and copy it.
    m_waitingCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_waitingTTL = caption(m_waitingBox, TextRole::Caption2, Tone::Secondary, false);
    m_waitingTTL->setObjectName(QStringLiteral("login-browser-ttl"));
    m_waitingHint = caption(m_waitingBox, TextRole::Caption2, Tone::Secondary, false);
    for (QLabel *line : {m_waitingTitle, m_waitingCode, m_waitingTTL, m_waitingHint})
        waiting->addWidget(line);
    column->addWidget(m_waitingBox);

    m_orEmail = caption(this, TextRole::Caption2, Tone::Secondary, true);
    column->addWidget(m_orEmail);
    m_pairingHint = caption(this, TextRole::Caption2, Tone::Secondary, true);
    m_pairingHint->setObjectName(QStringLiteral("login-pairing-hint"));
    column->addWidget(m_pairingHint);

    m_emailField = field(this, QStringLiteral("login-email"));
    column->addWidget(m_emailField);
    m_nameField = field(this, QStringLiteral("login-name"));
    column->addWidget(m_nameField);
    m_passwordField = field(this, QStringLiteral("login-password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    column->addWidget(m_passwordField);
    m_error = caption(this, TextRole::Caption, Tone::Danger, true);
    m_error->setObjectName(QStringLiteral("login-error"));
    column->addWidget(m_error);

    auto *row = new QHBoxLayout;
    m_modeLink = linkButton(this);
    m_modeLink->setObjectName(QStringLiteral("login-mode"));
    row->addWidget(m_modeLink);
    row->addStretch(1);
    m_submitButton = new QPushButton(this);
    m_submitButton->setObjectName(QStringLiteral("login-submit"));
    // Push buttons in a dialog are auto-default on their own and would take Return over when
    // focused. Turning this off leaves Return to the browser button.
    m_submitButton->setAutoDefault(false);
    row->addWidget(m_submitButton);
    column->addLayout(row);

    m_providers = new QWidget(this);
    // Stays empty until rebuildProviders fills it, which retranslate does at the end of the
    // constructor.
    m_providersLayout = new QVBoxLayout(m_providers);
    m_providersLayout->setContentsMargins(0, 0, 0, 0);
    m_providersLayout->setSpacing(6);
    column->addWidget(m_providers);
    m_ssoHint = caption(this, TextRole::Caption2, Tone::Secondary, true);
    m_ssoHint->setObjectName(QStringLiteral("login-sso-hint"));
    column->addWidget(m_ssoHint);

    m_advancedLink = linkButton(this);
    m_advancedLink->setObjectName(QStringLiteral("login-advanced"));
    QFont small = m_advancedLink->font();
    // Relative to the application's font: 13 pt gives 11.05 pt.
    small.setPointSizeF(QFont().pointSizeF() * 0.85);
    m_advancedLink->setFont(small);
    column->addWidget(m_advancedLink, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The time left counts down while a code is shown.
    m_countdown = new QTimer(this);
    // One tick a second, each a full refresh. refresh also starts and stops this timer, so it is
    // not started here.
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &LoginView::refresh);

    // Return starts the browser sign-in, the window's default action.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Qt tells the main Return key and the keypad's Enter apart, so each needs its own
        // shortcut.
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // click() does nothing on a disabled button but still works on a hidden one. Without
            // the visibility test, Return in registration mode would start a browser sign-in.
            if (m_browserButton->isVisible() && m_browserButton->isEnabled())
                m_browserButton->click();
        });
    }

    connect(m_browserButton, &QPushButton::clicked, this, &LoginView::onBrowser);
    connect(m_submitButton, &QPushButton::clicked, this, &LoginView::onSubmit);
    connect(m_modeLink, &QPushButton::clicked, m_model, &LoginViewModel::toggleRegister);
    connect(m_advancedLink, &QPushButton::clicked, m_model, &LoginViewModel::toggleAdvancedAPI);
    // Every change of the text, typed or set through accessibility.
    connect(m_emailField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Ends the round trip: when refresh puts the model's e-mail into the field, this handler
        // runs with an equal text and must not call refresh again from within itself.
        if (text == m_model->email)
            return;
        m_model->email = text;
        refresh();
    });
    connect(m_passwordField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == m_model->password)
            return;
        m_model->password = text;
        // Reads canSubmit() again, so the submit button follows the typing. refresh never writes
        // the password or the name back into their fields; those two travel only from field to
        // model.
        refresh();
    });
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &text) { m_model->name = text; });
    connect(m_apiField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == m_model->apiBase)
            return;
        m_model->apiBase = text;
        refresh();
    });
    connect(m_model, &LoginViewModel::changed, this, &LoginView::refresh);
    connect(m_model, &LoginViewModel::providersChanged, this, &LoginView::rebuildProviders);
    // The store is shared and not owned by the view; with the view as receiver, Qt drops the
    // connection when the view is destroyed.
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &LoginView::retranslate);
    // Has to stay last: it sets texts on the widgets created above, and refresh, which it calls,
    // also needs the countdown timer.
    retranslate();
}

LoginView::~LoginView() = default;

bool LoginView::holdsUnsavedInput() const
{
    return m_model->holdsUnsavedInput();
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program reaches appear(), and it does so each time, not
    // just the first.
    if (!event->spontaneous())
        m_model->appear();
}

void LoginView::retranslate()
{
    m_cloudHint->setText(t(u"login.cloudAccountHint"));
    m_apiField->setPlaceholderText(t(u"login.apiUrl"));
    m_browserButton->setText(t(u"login.signInBrowser"));
    m_waitingTitle->setText(t(u"login.browserWaitingTitle"));
    m_waitingHint->setText(t(u"login.browserWaitingHint"));
    m_orEmail->setText(t(u"login.orEmail"));
    m_emailField->setPlaceholderText(t(u"login.email"));
    m_nameField->setPlaceholderText(t(u"login.name"));
    m_passwordField->setPlaceholderText(t(u"login.password"));
    m_ssoHint->setText(t(u"login.ssoHint"));
    m_advancedLink->setText(t(u"login.advancedApi"));
    // A placeholder is no name: a screen reader says what each field is for.
    m_apiField->setAccessibleName(t(u"login.apiUrl"));
    m_emailField->setAccessibleName(t(u"login.email"));
    m_nameField->setAccessibleName(t(u"login.name"));
    m_passwordField->setAccessibleName(t(u"login.password"));
    // The provider buttons get their translated text when they are created, so a language change
    // builds them anew. refresh must follow: it sets the texts that depend on the mode and
    // disables the new buttons while the model is loading.
    rebuildProviders();
    refresh();
}

// Replaces all the single sign-on buttons by new ones from the model's current list. A provider
// that is not ready gets no button.
void LoginView::rebuildProviders()
{
    // Index 0 is right each time, since the remaining items move up. takeAt hands over the layout
    // item only; its button belongs to m_providers and would stay on screen if it were not deleted
    // too.
    while (QLayoutItem *item = m_providersLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SsoClient::Provider &provider : m_model->ssoProviders()) {
        if (!provider.ready)
            continue;
        auto *button = new QPushButton(LoginTexts::formatted(u"login.ssoButton", provider.name), m_providers);
        button->setObjectName(QStringLiteral("login-sso-") + provider.id);
        button->setAutoDefault(false);
        // The handler runs long after the loop, when the provider reference is no longer valid, so
        // it captures a copy of the id.
        const QString id = provider.id;
        connect(button, &QPushButton::clicked, this,
            [this, id] { detach(m_model->startSSO(id), QStringLiteral("Login: single sign-on")); });
        m_providersLayout->addWidget(button);
    }
}

// Sets the widgets from the model's present state, whatever changed. It runs on model changes, on
// typing and on every countdown tick, so it must stay cheap and give the same result when run
// twice.
void LoginView::refresh()
{
    const LoginViewModel &model = *m_model;
    const bool signIn = !model.isRegister();
    m_subtitle->setText(t(model.isRegister() ? u"login.createAccount" : u"login.signInPolish"));
    m_cloudHint->setVisible(signIn);
    m_apiCaption->setText(t(u"login.apiUrl") + QStringLiteral(": ") + model.apiHost());
    m_apiField->setVisible(model.showAdvancedAPI());
    // setText moves the cursor to the end and clears the undo history, even for an equal text. The
    // test keeps someone who edits in the middle of the address from losing their place; the
    // e-mail field below needs it for the same reason.
    if (m_apiField->text() != model.apiBase)
        m_apiField->setText(model.apiBase);

    m_browserButton->setVisible(signIn);
    m_browserButton->setEnabled(!model.isLoading());
    // Without a code the box is hidden and its labels keep their old text; they are written again
    // before the box next shows. A code without a known time left hides only the time line.
    const std::optional<QString> code = model.pendingDeviceCode();
    m_waitingBox->setVisible(signIn && code.has_value());
    if (code) {
        m_waitingCode->setText(LoginTexts::formatted(u"login.browserWaitingCode", *code));
        const std::optional<qint64> left = model.secondsLeft();
        m_waitingTTL->setVisible(left.has_value());
        if (left)
            m_waitingTTL->setText(LoginTexts::formatted(u"login.browserWaitingTTL", *left));
    }
    // Starting a running timer would begin its second anew, so quick typing, which refreshes on
    // each key, could hold the countdown back. The timer depends on the code alone and goes on in
    // registration mode, where the box is hidden.
    if (code && !m_countdown->isActive())
        m_countdown->start();
    else if (!code)
        m_countdown->stop();
    m_orEmail->setVisible(signIn);
    const std::optional<QString> pairing = model.pairingHintCode();
    m_pairingHint->setVisible(pairing.has_value());
    if (pairing)
        m_pairingHint->setText(LoginTexts::formatted(u"companion.pairingHint", *pairing));

    if (m_emailField->text() != model.email)
        m_emailField->setText(model.email);
    m_nameField->setVisible(model.isRegister());
    const std::optional<QString> error = model.errorText();
    m_error->setVisible(error.has_value());
    // Without an error the text is emptied as well, so the hidden label does not keep an old
    // message.
    m_error->setText(error.value_or(QString()));
    m_modeLink->setText(t(model.isRegister() ? u"login.haveAccount" : u"login.createAccountLink"));
    m_submitButton->setText(t(model.isRegister() ? u"login.register" : u"login.signIn"));
    m_submitButton->setEnabled(model.canSubmit());

    const QList<SsoClient::Provider> providers = model.ssoProviders();
    // Covers the buttons that exist now; their number can be smaller than that of the providers,
    // since those not ready have none.
    for (int i = 0; i < m_providersLayout->count(); ++i) {
        if (QWidget *button = m_providersLayout->itemAt(i)->widget())
            button->setEnabled(!model.isLoading());
    }
    m_providers->setVisible(!providers.isEmpty());
    m_ssoHint->setVisible(!providers.isEmpty());
}

void LoginView::onBrowser()
{
    // The click handler returns at once while the sign-in goes on; progress and errors reach the
    // screen through the model's changed signal and refresh.
    detach(m_model->submitBrowser(), QStringLiteral("Login: browser sign-in"));
}

void LoginView::onSubmit()
{
    detach(m_model->submit(), QStringLiteral("Login: e-mail sign-in"));
}

} // namespace murmela

#include "moc_LoginView.cpp"
