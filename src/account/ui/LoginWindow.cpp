#include "account/ui/LoginWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "account/AccountCompanionService.h"
#include "account/LoginViewModel.h"
#include "account/ui/LoginView.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

LoginWindow::LoginWindow(
    AuthStore &authStore, ConfigStore &configStore, AccountCompanionService *companion, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_authStore(authStore)
    , m_configStore(configStore)
    , m_companion(companion)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The least size is the window's own (fitHeight): a layout's for a window lets wrapped texts
    // be squeezed below the height their width needs.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(380, 400);
    // Escape closes it as its close button does, whatever field has the focus.
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WindowShortcut);
    connect(cancel, &QShortcut::activated, this, &QWidget::close);
}

LoginWindow::~LoginWindow() = default;

bool LoginWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        fitHeight();
    return handled;
}

void LoginWindow::fitHeight()
{
    QLayout *column = layout();
    if (!column)
        return;
    const int needed
        = column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalMinimumSize().height();
    const QSize least(column->totalMinimumSize().width(), needed);
    if (minimumSize() != least)
        setMinimumSize(least);
}

void LoginWindow::showLogin()
{
    setWindowTitle(AppLanguageStore::shared().t(u"window.login"));
    // A new view each time the window opens; asked for again while open (the tray, a link, the
    // settings), it keeps what the user is typing. Closing the window lets the draft go.
    if (!(m_view && isVisible() && m_view->holdsUnsavedInput())) {
        delete m_view.data();
        auto *model = new LoginViewModel(m_authStore, m_configStore, m_companion);
        m_view = new LoginView(model, this);
        layout()->addWidget(m_view);
        connect(model, &LoginViewModel::signedIn, this, [this] {
            close();
            Q_EMIT signedIn();
        });
    }
    ensurePolished();
    fitHeight();
    if (!m_placed) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
    // The user may be about to type the pairing code elsewhere: ask the service now.
    if (m_companion)
        m_companion->askAgainNow();
}

} // namespace murmela

#include "moc_LoginWindow.cpp"
