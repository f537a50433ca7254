#include "mind/ui/chat/MindChatColumn.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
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

namespace murmela {

MindChatColumn::MindChatColumn(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_messages(new QWidget)
    , m_messagesLayout(new QVBoxLayout(m_messages))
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
    auto *title = new QLabel(AppLanguageStore::shared().t(u"mind.pane.chat").toUpper());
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

    // The list follows its end while the user has not scrolled away from it.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // At its top, the list makes the next page of older messages.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        m_followEnd = value >= bar->maximum() - 8;
        if (value <= bar->minimum() + 8 && m_first > 0 && !m_keepFromEnd && bar->maximum() > bar->minimum())
            QTimer::singleShot(0, this, &MindChatColumn::showOlder);
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int maximum) {
        if (m_keepFromEnd)
            bar->setValue(maximum - *std::exchange(m_keepFromEnd, std::nullopt));
        else if (m_followEnd)
            bar->setValue(maximum);
        // Pages that fit without scrolling leave nothing to scroll to: the older ones come at once.
        if (maximum == minimum && m_first > 0)
            QTimer::singleShot(0, this, &MindChatColumn::showOlder);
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

void MindChatColumn::showOlder()
{
    if (m_first == 0)
        return;
    const qsizetype from = std::max<qsizetype>(0, m_first - kPageSize);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    m_keepFromEnd = bar->maximum() - bar->value();
    // An older page is a box of its own above the others: the pages already laid out keep
    // their measures, and only the new one is laid out.
    QWidget *page = mindListPage(m_messagesLayout);
    QList<MindChatBubbleView *> older;
    for (qsizetype i = from; i < m_first; ++i) {
        MindChatBubbleView *bubble = makeBubble(m_all.at(i));
        page->layout()->addWidget(bubble);
        older.append(bubble);
    }
    m_messagesLayout->insertWidget(0, page);
    m_bubbles = older + m_bubbles;
    m_first = from;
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
