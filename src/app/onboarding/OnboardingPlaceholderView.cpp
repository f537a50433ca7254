/*
 * Builds a centred welcome page from the callbacks it is given and reports when its window closes.
 * The constructor keeps only the dismiss callback as a member; the others live on in their
 * buttons' connections. Showing the view puts an event filter on the surrounding window, and that
 * filter turns a close, by Escape as by the close button, into the dismiss callback.
 */
#include "app/onboarding/OnboardingPlaceholderView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using uitext::t;

namespace {

} // namespace

OnboardingPlaceholderView::OnboardingPlaceholderView(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_dismiss(actions.dismiss)
{
    // Escape closes the welcome, as it closes a dialog.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // Closes the window instead of calling dismiss, so that Escape takes the same path through
    // eventFilter as the close button.
    connect(escape, &QShortcut::activated, this, [this] { window()->close(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    auto *heading = plainLabel(t(u"window.welcome"), this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    auto *body = plainLabel(t(u"onboarding.placeholder.body"), this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    // Where the desktop binds no shortcuts, the way to dictate there, from the first run on.
    auto *unavailable = plainLabel(t(u"shortcuts.unavailable.body"), this);
    unavailable->setObjectName(QStringLiteral("shortcutsUnavailable"));
    unavailable->setWordWrap(true);
    unavailable->setAlignment(Qt::AlignCenter);
    unavailable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    HotkeyHealthStore &health = HotkeyHealthStore::shared();
    unavailable->setVisible(health.shortcutsUnavailable());
    // The state can change while the page is open. With the label as context the connection ends
    // when the label is deleted, so the lambda never touches a dead one.
    connect(&health, &HotkeyHealthStore::shortcutsUnavailableChanged, unavailable,
        [unavailable, &health] { unavailable->setVisible(health.shortcutsUnavailable()); });
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addWidget(unavailable);
    layout->addSpacing(12);

    // The ways in side by side, and the way past at the foot, as a dialog's buttons stand.
    auto *settingsRow = new QHBoxLayout;
    settingsRow->addStretch();
    // The action is copied into the connection, since the constructor's argument is gone by the
    // time of a click. An empty action leaves its button visible but disabled.
    const auto button = [this](QBoxLayout *row, QStringView key, const std::function<void()> &action) {
        auto *push = new QPushButton(t(key), this);
        push->setEnabled(bool(action));
        connect(push, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        row->addWidget(push);
        return push;
    };
    button(settingsRow, u"onboarding.placeholder.microphone", actions.openMicrophoneSettings);
    button(settingsRow, u"onboarding.placeholder.accessibility", actions.openAccessibilitySettings);
    button(settingsRow, u"onboarding.placeholder.settings", actions.openSettings);
    settingsRow->addStretch();
    layout->addLayout(settingsRow);
    layout->addStretch();
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    QPushButton *finish = button(footer, u"onboarding.placeholder.finish", actions.finish);
    finish->setDefault(true);
    finish->setAutoDefault(true);
    layout->addLayout(footer);
}

void OnboardingPlaceholderView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked up on show, because the view may be built before it is placed in a window. Showing it
    // again in the same window changes nothing; in another one the filter moves along, so the old
    // window's close no longer counts.
    if (QWidget *frame = window(); frame != this && frame != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = frame;
        frame->installEventFilter(this);
    }
}

bool OnboardingPlaceholderView::eventFilter(QObject *watched, QEvent *event)
{
    // Dismiss runs before the window handles the close itself; the event is then passed on, not
    // consumed.
    if (watched == m_watched && event->type() == QEvent::Close && m_dismiss)
        m_dismiss();
    return QWidget::eventFilter(watched, event);
}

} // namespace murmela

#include "moc_OnboardingPlaceholderView.cpp"
