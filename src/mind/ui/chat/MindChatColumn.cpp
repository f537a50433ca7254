#include "mind/ui/chat/MindChatColumn.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/InstantMenuButton.h"
#include "mind/ui/MindListPages.h"
#include "mind/ui/chat/MindChatBubbleView.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "mind/ui/chat/MindChatThinkingStepper.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The main-thread time a turn of the event loop spends making older bubbles, and how many
// screens above the view they are made. Showing the page and laying the list out come after, in
// the same turn: about 4 ms in all under load.
constexpr qint64 kOlderSliceNs = 2'000'000;
constexpr int kOlderScreens = 3;
// Older bubbles more than a screen above the view wait until the scrolling has rested this long,
// so that they do not lengthen its steps.
constexpr int kOlderRestMs = 60;
constexpr qint64 kFrameNs = 16'000'000;

// Gives `widget` the size it takes at `width`.
void sizeAt(QWidget *widget, int width)
{
    widget->resize(width, widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height());
}

} // namespace

MindChatColumn::MindChatColumn(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_messages(new QWidget)
    , m_messagesLayout(new QVBoxLayout(m_messages))
    , m_unmade(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
    , m_olderAhead(new QTimer(this))
    , m_stepper(new MindChatThinkingStepper)
    , m_input(new MindChatInput)
    , m_header(new QWidget)
    , m_export(new InstantMenuButton)
{
    setObjectName(QStringLiteral("mindChatColumn"));
    const MindChatColors colors = MindChatColors::current();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.page);
    palette.setColor(QPalette::WindowText, colors.text);
    palette.setColor(QPalette::Text, colors.text);
    palette.setColor(QPalette::ButtonText, colors.text);
    palette.setColor(QPalette::PlaceholderText, colors.secondary);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    auto *title = plainLabel(AppLanguageStore::shared().t(u"mind.pane.chat").toUpper());
    title->setObjectName(QStringLiteral("paneName"));
    title->setFont(MindChatStyle::font(11, QFont::DemiBold));
    MindChatStyle::tint(title, colors.secondary);
    header->addWidget(title);
    header->addStretch(1);
    m_export->setObjectName(QStringLiteral("mindChatExport"));
    m_export->setText(AppLanguageStore::shared().t(u"mind.chat.export"));
    m_export->setAutoRaise(true);
    auto *menu = new QMenu(m_export);
    for (const MindChatExportFormat format : MindChatExport::allFormats()) {
        menu->addAction(MindChatExport::label(format), this, [this, format] { Q_EMIT exportRequested(format); });
    }
    m_export->setMenu(menu);
    m_export->hide();
    header->addWidget(m_export);
    layout->addWidget(m_header);

    m_listLayout->setContentsMargins(0, 0, 4, 0);
    m_listLayout->setSpacing(12);
    m_listLayout->addStretch(1);
    m_messagesLayout->setContentsMargins(0, 0, 0, 0);
    m_messagesLayout->setSpacing(12);
    m_messagesLayout->addItem(m_unmade);
    m_listLayout->addWidget(m_messages);
    m_stepper->hide();
    m_listLayout->addWidget(m_stepper);
    m_list->setAutoFillBackground(false);
    m_scroll->setObjectName(QStringLiteral("mindChatScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_input);

    m_olderAhead->setSingleShot(true);
    connect(m_olderAhead, &QTimer::timeout, this, &MindChatColumn::makeOlderAhead);
    // The list follows its end while the user has not scrolled away from it.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Nearing the top of what is made, the list makes older messages ahead of the view.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        m_scrolled.start();
        m_followEnd = value >= bar->maximum() - 8;
        scheduleOlder();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_keepFromEnd)
            bar->setValue(maximum - *std::exchange(m_keepFromEnd, std::nullopt));
        else if (m_followEnd)
            bar->setValue(maximum);
        // Pages that fit without scrolling leave nothing to scroll to: the older ones come too.
        scheduleOlder();
    });

    connect(m_input, &MindChatInput::sendRequested, this, &MindChatColumn::sendRequested);
    connect(m_input, &MindChatInput::voiceToggleRequested, this, &MindChatColumn::voiceToggleRequested);
    connect(m_input, &MindChatInput::deepSearchRequested, this, &MindChatColumn::deepSearchRequested);
}

void MindChatColumn::setHeaderShown(bool shown)
{
    m_header->setVisible(shown);
}

void MindChatColumn::setNotebookID(const QString &id)
{
    if (id == m_notebookID)
        return;
    m_notebookID = id;
    // The bubbles' save action belongs to the notebook they were made for.
    qDeleteAll(m_bubbles);
    m_bubbles.clear();
    dropEmptyPages();
    m_all.clear();
    m_first = 0;
    holdRoom(0);
}

MindChatBubbleView *MindChatColumn::makeBubble(const MindChatMessage &message)
{
    auto *bubble = new MindChatBubbleView(message, m_notebookID);
    connect(bubble, &MindChatBubbleView::citationActivated, this, &MindChatColumn::citationActivated);
    return bubble;
}

void MindChatColumn::appendBubble(MindChatBubbleView *bubble)
{
    mindAppendToListPage(m_messagesLayout, bubble, kPageSize);
    m_bubbles.append(bubble);
}

void MindChatColumn::dropEmptyPages()
{
    for (int i = m_messagesLayout->count() - 1; i >= 0; --i) {
        QWidget *page = m_messagesLayout->itemAt(i)->widget();
        if (page && page->layout()->isEmpty())
            delete page;
    }
}

void MindChatColumn::setMessages(const QList<MindChatMessage> &messages)
{
    // The first message shown stays while the chat is the same one and the messages before it
    // are unchanged (a new message keeps the older pages made); otherwise the list opens again
    // at its last page.
    qsizetype first = std::max<qsizetype>(0, messages.size() - kPageSize);
    const bool sameChat = !m_all.isEmpty() && !messages.isEmpty() && m_all.constFirst().id == messages.constFirst().id
        && m_first <= std::min(m_all.size(), messages.size())
        && std::equal(m_all.cbegin(), m_all.cbegin() + m_first, messages.cbegin());
    if (sameChat)
        first = std::min(m_first, first);
    if (first != m_first) {
        qDeleteAll(m_bubbles);
        m_bubbles.clear();
        dropEmptyPages();
        m_first = first;
        holdRoom(0);
    }
    m_all = messages;
    // Bubbles are kept by position while their message is the same; from the first difference on
    // they are made again, so a state such as a saved insight stays with its message.
    const qsizetype shown = messages.size() - m_first;
    qsizetype same = 0;
    while (same < shown && same < m_bubbles.size() && m_bubbles.at(same)->message().id == messages.at(m_first + same).id
        && m_bubbles.at(same)->message() == messages.at(m_first + same))
        ++same;
    m_export->setVisible(!messages.isEmpty());
    if (same == shown && same == m_bubbles.size())
        return;
    while (m_bubbles.size() > same)
        delete m_bubbles.takeLast();
    dropEmptyPages();
    for (qsizetype i = m_first + same; i < messages.size(); ++i)
        appendBubble(makeBubble(messages.at(i)));
}

int MindChatColumn::madeTop() const
{
    return m_messages->y() + m_room;
}

bool MindChatColumn::wantsOlder() const
{
    return m_first > 0
        && m_scroll->verticalScrollBar()->value() - madeTop()
        < kOlderScreens * std::max(m_scroll->viewport()->height(), 1);
}

void MindChatColumn::scheduleOlder()
{
    if (!wantsOlder())
        return;
    const int above = m_scroll->verticalScrollBar()->value() - madeTop();
    if (above >= m_scroll->viewport()->height())
        m_olderAhead->start(kOlderRestMs);
    else if (!m_olderAhead->isActive() || m_olderAhead->interval() > 0)
        m_olderAhead->start(0);
}

void MindChatColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleOlder();
}

bool MindChatColumn::makingOlder() const
{
    return wantsOlder() || m_olderAhead->isActive();
}

void MindChatColumn::holdRoom(int height)
{
    if (height == m_room)
        return;
    m_room = height;
    m_unmade->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_messagesLayout->invalidate();
}

void MindChatColumn::makeOlderAhead()
{
    // Out of sight the older messages wait: scrolling or a new size starts them again.
    if (!m_scroll->isVisible() || !wantsOlder())
        return;
    QElapsedTimer slice;
    slice.start();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int screen = std::max(m_scroll->viewport()->height(), 1);
    const int width = m_messages->width();
    const int madeHeight = m_messages->height() - m_room;
    const qsizetype made = m_bubbles.size();
    const int average = made > 0 ? madeHeight / int(made) : 0;
    // A view dragged into the room, with nothing made in it: the made messages move up to the
    // view's top, with the room held again above them for the older ones. Only that in this
    // turn: a page would go out of view, and the turn after paints the whole view anew.
    if (bar->value() + screen < madeTop()) {
        const int collapsed = m_room - std::max(0, bar->value() - m_messages->y());
        m_keepFromEnd = bar->maximum() - collapsed - bar->value();
        holdRoom(average * int(m_first) + screen);
        layOutNow();
        m_olderAhead->start(0);
        return;
    }
    // A turn whose scroll and paint already took a slice's time makes its page on the next
    // one, where the paint is a strip; only once, so that a steady scroll still gets pages.
    if (!m_olderDeferred && m_scrolled.isValid() && m_scrolled.nsecsElapsed() > kOlderSliceNs
        && m_scrolled.nsecsElapsed() < kFrameNs) {
        m_olderDeferred = true;
        m_olderAhead->start(0);
        return;
    }
    m_olderDeferred = false;
    // Each slice's bubbles are a page of their own above the others: the pages already laid out
    // keep their measures, and only the new one is measured. It is in the list from the start,
    // so that its bubbles take the list's palette and font once.
    QWidget *page = mindListPage(m_messagesLayout);
    m_messagesLayout->insertWidget(1, page);
    auto *pageLayout = static_cast<QBoxLayout *>(page->layout());
    QList<MindChatBubbleView *> older;
    // Newest first, so that a slice cut short leaves no gap. Each bubble is polished and sized
    // at the list's width here, inside the slice, rather than on a later turn and again once
    // the page has its real width.
    do {
        --m_first;
        MindChatBubbleView *bubble = makeBubble(m_all.at(m_first));
        pageLayout->insertWidget(0, bubble);
        bubble->ensurePolished();
        if (width > 0)
            sizeAt(bubble, width);
        older.prepend(bubble);
        // The next bubble is made only when it should still end within the slice.
    } while (m_first > 0 && older.size() < kPageSize
        && slice.nsecsElapsed() + slice.nsecsElapsed() / older.size() < kOlderSliceNs);
    m_bubbles = older + m_bubbles;
    if (width > 0)
        sizeAt(page, width);
    // The page takes its place from the room above, so that nothing below it moves (nor is
    // painted again). Where the room runs short or is left over at the first message, the
    // list's height changes and the distance from its end is kept instead.
    const int take = page->height() + m_messagesLayout->spacing();
    if (m_first > 0 && m_room >= take) {
        holdRoom(m_room - take);
    } else {
        m_keepFromEnd = bar->maximum() - bar->value();
        holdRoom(m_first > 0 ? average * int(m_first) + screen : 0);
    }
    page->show();
    layOutNow();
    if (m_first > 0)
        m_olderAhead->start(0);
}

void MindChatColumn::layOutNow()
{
    // From the scroll area down, in one go: the list's height, the position kept and the
    // pages' places change together, before any paint. Left to the layout requests, each level
    // waits for the next turn, and the pages are squeezed into the list's old height meanwhile.
    m_messages->updateGeometry();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    m_listLayout->activate();
    m_messagesLayout->activate();
    // A list whose height came out the same keeps its range: the distance is kept here.
    if (m_keepFromEnd) {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->maximum() - *std::exchange(m_keepFromEnd, std::nullopt));
    }
}

void MindChatColumn::setStreamingText(const std::optional<QString> &text)
{
    if (!text) {
        delete m_streaming;
        m_streaming = nullptr;
        return;
    }
    if (!m_streaming) {
        MindChatMessage message;
        message.id = QStringLiteral("streaming");
        message.role = MindChatMessage::Role::Assistant;
        m_streaming = new MindChatBubbleView(message, QString());
        m_streaming->setObjectName(QStringLiteral("mindChatStreaming"));
        m_listLayout->addWidget(m_streaming);
    }
    m_streaming->setText(*text);
}

void MindChatColumn::setThinkingSteps(const QList<MindClient::ChatStep> &steps, bool active)
{
    const bool appears = m_stepper->isHidden() && !steps.isEmpty();
    m_stepper->setSteps(steps);
    m_stepper->setActive(active);
    // A panel that appears opens while an answer is produced and shows its last line otherwise.
    if (appears)
        m_stepper->setExpanded(active);
    m_stepper->setVisible(!steps.isEmpty());
}

} // namespace murmela

#include "moc_MindChatColumn.cpp"
