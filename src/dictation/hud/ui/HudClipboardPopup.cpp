#include "dictation/hud/ui/HudClipboardPopup.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/ui/HudPopoverFrame.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

HudClipboardPopup::ContentFactory &contentFactory()
{
    // Built on first use, so a factory can be installed before any popup exists.
    static HudClipboardPopup::ContentFactory factory;
    return factory;
}

} // namespace

void HudClipboardPopup::setContentFactory(ContentFactory factory)
{
    contentFactory() = std::move(factory);
}

HudClipboardPopup::HudClipboardPopup(HudClipboardPopupCallbacks callbacks, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_callbacks(std::move(callbacks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    // Keeps the window at its content's size hint, so it follows when the content grows or
    // shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    HudClipboardPopupCallbacks chosen;
    chosen.onInsert = [this](const QString &text, const std::optional<QString> &entryID) {
        choose([this, text, entryID] {
            if (m_callbacks.onInsert)
                m_callbacks.onInsert(text, entryID);
        });
    };
    chosen.onOpenLibrary = [this] { choose(m_callbacks.onOpenLibrary); };
    if (contentFactory())
        m_content = contentFactory()(chosen);
    if (m_content) {
        layout->setContentsMargins(0, 0, 0, 0);
        // The popup owns the widget from here on, and its destructor deletes it.
        m_content->setParent(this);
        layout->addWidget(m_content);
        adjustSize();
        return;
    }
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    m_content = new QWidget(this);
    auto *standIn = new QVBoxLayout(m_content);
    standIn->setContentsMargins(0, 0, 0, 0);
    auto *empty = plainLabel(hudText(QStringLiteral("hud.clipboard.unavailable")), m_content);
    empty->setWordWrap(true);
    // A wrapped label needs a settled width before its height can be worked out. With margins of
    // 14 on both sides the popup is 280 wide, unless the button needs more.
    empty->setFixedWidth(252);
    standIn->addWidget(empty);
    m_open = new QPushButton(hudText(QStringLiteral("hud.clipboard.openLibrary")), m_content);
    standIn->addWidget(m_open);
    layout->addWidget(m_content);
    // Captures a copy, since the local callbacks end with the constructor.
    connect(m_open, &QPushButton::clicked, this, [chosen] { chosen.onOpenLibrary(); });
    adjustSize();
}

HudClipboardPopup::~HudClipboardPopup()
{
    // Before the window's own teardown hides it: content that reacts to being hidden must not
    // build anything into a window that is going.
    delete m_content;
}

void HudClipboardPopup::choose(const std::function<void()> &choice)
{
    // The choice is made: hiding must not count as a dismissal too.
    blockSignals(true);
    hide();
    blockSignals(false);
    // An unset callback still leaves the popup closed.
    if (choice)
        choice();
}

void HudClipboardPopup::presentAbove(const QRect &anchor)
{
    HudPopoverFrame::presentAbove(*this, anchor);
}

void HudClipboardPopup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT dismissed();
}

void HudClipboardPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    HudPopoverFrame::paintSheet(painter, *this, 0);
}

} // namespace murmela

#include "moc_HudClipboardPopup.cpp"
