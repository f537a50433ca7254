/*
 * Builds the chat column and keeps its widgets in line with one SelfWindowModel. What the user
 * does goes to the model as calls (send, stop, action, follow-up, draft text), and the model's
 * signals lead back to refresh(), which reads the state anew. The transcript takes a shorter way:
 * m_rows listens to the model itself, and the list and its delegate lay out and paint those rows.
 * m_rows connects while it is constructed, before refresh() is connected, so on a signal both
 * listen to, the rows change first.
 */
#include "self/ui/chat/SelfChatColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/UiText.h"
#include "self/ui/chat/SelfChatMessageView.h"
#include "self/ui/chat/SelfChatListModel.h"
#include "self/ui/window/SelfBanners.h"
#include "self/window/SelfChatTTSPlayer.h"
#include "self/window/SelfCompanionDraftStore.h"
#include "self/window/SelfWindowModel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// Small secondary text at 85% of the normal size: 10 pt becomes 8.5 pt. The colour is a palette
// role and not a fixed value, so it follows a palette change.
QLabel *captionLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

SelfChatListView::SelfChatListView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("self-chat-list"));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights depend on the viewport's width. A bar that came and went would change that width
    // and force every row to be broken into lines again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    viewport()->setAutoFillBackground(false);
    // A sent message and its reply land below the rows in sight: the list follows its end unless
    // the user has scrolled up to read.
    QScrollBar *bar = verticalScrollBar();
    // When the content grows, rangeChanged comes before any new value, so the flag still tells
    // where the user was. At 500 of 500, growth to 620 moves the bar to 620 and the flag stays
    // true; at 300 of 500 the flag is false and the bar stays at 300.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_followsEnd = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followsEnd)
            bar->setValue(maximum);
    });
}

// Wrapping depends on the width alone, so a change of height needs no new layout.
void SelfChatListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        relayout();
}

// `model` must not be null, as the row model reads it during construction; `player` may be null
// and is tested at each use. m_followUps has to be built before the layout that is installed on
// it.
SelfChatColumn::SelfChatColumn(SelfWindowModel *model, SelfChatTTSPlayer *player, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_player(player)
    , m_banner(new SelfErrorBannerView(this))
    , m_list(new SelfChatListView(this))
    , m_rows(new SelfChatListModel(model, this))
    , m_delegate(new SelfChatMessageView(this))
    , m_empty(captionLabel(this, QStringLiteral("self-chat-empty")))
    , m_context(captionLabel(this, QStringLiteral("self-chat-context")))
    , m_followUps(new QWidget(this))
    , m_followUpLayout(new QVBoxLayout(m_followUps))
    , m_actionResult(captionLabel(this, QStringLiteral("self-chat-action-result")))
    , m_speak(new QToolButton(this))
    , m_voice(new QToolButton(this))
    , m_input(new QLineEdit(this))
    , m_send(new QPushButton(this))
    , m_blockedNote(captionLabel(this, QStringLiteral("self-chat-blocked-note")))
{
    setObjectName(QStringLiteral("self-chat-column"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto *title = new QLabel(uitext::t(u"self.chatTitle"), this);
    title->setObjectName(QStringLiteral("self-chat-title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(m_banner);

    m_list->setModel(m_rows);
    m_list->setItemDelegate(m_delegate);
    m_delegate->setActionHandler([this](const SelfAction &action) { m_model->chooseAction(action); });
    // Both signals mean that a row's height changed while the number of rows did not: a citation
    // opened or closed, or the live text grew. relayout() only schedules the work, so several
    // deltas in a row can share one layout.
    connect(m_delegate, &QAbstractItemDelegate::sizeHintChanged, m_list, &SelfChatListView::relayout);
    connect(m_rows, &SelfChatListModel::streamingRowChanged, m_list, &SelfChatListView::relayout);
    // The delegate keeps heights by message id and width. After a reset the same id may carry
    // other text or actions, so the kept heights cannot be relied on.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { m_delegate->forgetSizes(); });
    m_empty->setText(uitext::t(u"self.chatEmpty"));
    layout->addWidget(m_empty);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_context);
    m_followUpLayout->setContentsMargins(0, 0, 0, 0);
    m_followUpLayout->setSpacing(6);
    layout->addWidget(m_followUps);
    layout->addWidget(m_actionResult);

    m_speak->setObjectName(QStringLiteral("self-chat-speak-button"));
    m_speak->setAutoRaise(true);
    m_speak->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_speak, 0, Qt::AlignLeft);
    // The reply is looked up at the click, so it is the latest one. The same call is made whether
    // the button shows speak or stop; this class does not tell the two apart.
    connect(m_speak, &QToolButton::clicked, this, [this] {
        if (const std::optional<QString> reply = m_model->lastAssistantReply(); reply && m_player)
            m_player->speakReply(*reply);
    });

    auto *row = new QHBoxLayout;
    m_voice->setObjectName(QStringLiteral("self-chat-voice-button"));
    m_voice->setAutoRaise(true);
    m_input->setObjectName(QStringLiteral("self-chat-input"));
    m_input->setPlaceholderText(uitext::t(u"self.chatPlaceholder"));
    // A screen reader reads the hint as the field's name: Qt gives it only as its description.
    m_input->setAccessibleName(m_input->placeholderText());
    m_send->setObjectName(QStringLiteral("self-chat-send"));
    row->addWidget(m_voice);
    row->addWidget(m_input, 1);
    row->addWidget(m_send);
    layout->addLayout(row);
    m_blockedNote->setText(uitext::t(u"self.error.chatBlocked"));
    layout->addWidget(m_blockedNote);

    connect(m_voice, &QToolButton::clicked, this,
        [this] { detach(m_model->toggleVoiceInput(), QStringLiteral("Self voice input")); });
    // While a reply is on its way the button stops it.
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (m_model->busy())
            m_model->stopChat();
        else
            detach(m_model->sendChat(), QStringLiteral("Self chat send"));
    });
    // Every change saves the draft, typed or set through accessibility; the field has no submit:
    // only the button sends.
    m_input->setMaxLength(SelfCompanionDraftStore::kFieldMaxChars);
    connect(m_input, &QLineEdit::textChanged, m_model, [this](const QString &text) {
        // The field's cap cut a longer text the model holds: that is no edit.
        const QString held = m_model->chatInput();
        // With a cap of 5, a held "abcdefg" appears in the field as "abcde". Passing that on would
        // drop "fg" from the draft although nobody typed.
        if (held.size() > m_input->maxLength() && held.startsWith(text))
            return;
        m_model->setChatInput(text);
    });
    // Comparing first ends the round trip between field and model, and spares the user's caret:
    // setText() would move it to the end on every keystroke.
    connect(m_model, &SelfWindowModel::chatInputChanged, this, [this](const QString &text) {
        if (m_input->text() != text)
            m_input->setText(text);
    });
    connect(m_model, &SelfWindowModel::changed, this, &SelfChatColumn::refresh);
    connect(m_model, &SelfWindowModel::messagesChanged, this, &SelfChatColumn::refresh);
    connect(m_model, &SelfWindowModel::streamingChanged, this, &SelfChatColumn::refresh);
    if (m_player)
        connect(m_player, &SelfChatTTSPlayer::speakingChanged, this, &SelfChatColumn::refresh);
    // The live bubble's cursor blinks on a half-second redraw while a reply streams.
    m_cursorBlink.setInterval(500);
    connect(&m_cursorBlink, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));
    // Comes after the cap and the connections, so a draft too long for the field is cut here and
    // the check in the textChanged handler keeps the model's full text.
    m_input->setText(m_model->chatInput());
    refresh();
}

// Sets the column's whole variable state from the model, whichever signal came. It runs for each
// streamed delta too, so whatever it calls must be cheap and harmless when nothing changed.
void SelfChatColumn::refresh()
{
    const bool blocked = m_model->chatBlocked();
    const bool signedIn = m_model->signedIn();
    const bool busy = m_model->busy();
    const std::optional<QString> streaming = m_model->streamingContent();
    m_banner->setVisible(blocked);
    // blockKind() is dereferenced without a test: it must hold a value whenever chatBlocked() is
    // true.
    if (blocked) {
        m_banner->present(*m_model->blockKind(), m_openPrivacy, [this] { m_model->setCloudSync(true); });
    }
    // A reply that has started but has no text yet still counts as empty here.
    m_empty->setVisible(m_model->messages().isEmpty() && streaming.value_or(QString()).isEmpty());
    // Started only when idle, because start() on a running timer begins the interval again: deltas
    // arriving faster than every 500 ms would keep it from ever firing.
    if (streaming && !m_cursorBlink.isActive())
        m_cursorBlink.start();
    else if (!streaming)
        m_cursorBlink.stop();
    m_context->setVisible(m_model->contextFlags().has_value());
    m_context->setText(m_model->contextFlags().value_or(QString()));
    rebuildFollowUps();
    m_actionResult->setVisible(m_model->actionResult().has_value());
    m_actionResult->setText(m_model->actionResult().value_or(QString()));

    const bool speaking = m_player && m_player->speaking();
    m_speak->setVisible(m_model->lastAssistantReply().has_value() && m_player && m_player->available());
    m_speak->setText(speaking ? uitext::t(u"self.speakStop") : uitext::t(u"self.speakReply"));
    m_speak->setIcon(
        themedIcon(speaking ? QStringLiteral("media-playback-stop") : QStringLiteral("audio-volume-high")));
    m_speak->setEnabled(!busy && signedIn);

    const bool recording = m_model->isRecordingVoice();
    m_voice->setIcon(themedIcon(recording ? QStringLiteral("media-record") : QStringLiteral("audio-input-microphone")));
    m_voice->setText(recording ? QStringLiteral("\u25CF") : QStringLiteral("\U0001F3A4"));
    m_voice->setToolTip(recording ? uitext::t(u"mind.chat.voiceStop") : uitext::t(u"mind.chat.voice"));
    // Its text is a symbol: a screen reader names the button by what it does.
    m_voice->setAccessibleName(m_voice->toolTip());
    m_voice->setEnabled(!busy && signedIn && !blocked);

    m_send->setText(busy ? uitext::t(u"self.chatStop") : uitext::t(u"self.chatSend"));
    // While busy the button means stop, so it stays enabled whatever the field holds. Otherwise it
    // needs text other than spaces, a signed-in user and a chat that is not blocked.
    m_send->setEnabled(busy || (!m_model->chatInput().trimmed().isEmpty() && signedIn && !blocked));
    m_blockedNote->setVisible(blocked);
}

void SelfChatColumn::rebuildFollowUps()
{
    const QStringList questions = m_model->followUpQuestions();
    // Most refreshes bring the same questions. Leaving the buttons alone then keeps one that is
    // being pressed or has the focus from being replaced.
    if (questions == m_shownFollowUps)
        return;
    m_shownFollowUps = questions;
    // Later: the question just pressed may be the one whose click runs this.
    while (QLayoutItem *item = m_followUpLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() leaves the widget alive until the event loop runs again; without
            // hide() it would show beside the new buttons in the meantime.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    m_followUps->setVisible(!questions.isEmpty());
    if (questions.isEmpty())
        return;
    QLabel *heading = captionLabel(m_followUps, QStringLiteral("self-chat-followups-title"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setText(uitext::t(u"self.followUps"));
    m_followUpLayout->addWidget(heading);
    for (const QString &question : questions) {
        auto *button = new QPushButton(question, m_followUps);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        // The question is captured by value, since the list it comes from is gone by the time of
        // the click.
        connect(button, &QPushButton::clicked, this, [this, question] { m_model->askInChat(question); });
        m_followUpLayout->addWidget(button);
    }
}

} // namespace murmela

#include "moc_SelfChatColumn.cpp"
