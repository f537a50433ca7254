#pragma once

#include <optional>

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QWidget>

#include "mind/chat/MindChatExport.h"
#include "mind/chat/MindChatPieces.h"
#include "mind/records/ChatRecords.h"

class QLabel;
class QScrollArea;
class QSpacerItem;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindChatBubbleView;
class MindChatInput;
class MindChatThinkingStepper;

// The chat column of an open notebook: the export menu, one bubble per message, the thinking
// stepper while steps arrive, the answer still streaming, and the composer. A change of the
// messages replaces only the bubbles that changed; a streamed piece redraws only the streaming
// answer. A long chat opens with its last kPageSize messages; older ones are made above them a few
// at a time, on idle turns of the event loop, while the view is within a few screens of the top
// of what is made, in room held for them so that nothing in view moves.
class MindChatColumn final : public QWidget
{
    Q_OBJECT

public:
    // About a screen of messages: enough to open on, and few to lay out at once.
    static constexpr qsizetype kPageSize = 8;

    explicit MindChatColumn(QWidget *parent = nullptr);

    // The title and export menu above the list; hidden where the host has its own.
    void setHeaderShown(bool shown);
    void setNotebookID(const QString &id);
    void setMessages(const QList<MindChatMessage> &messages);
    // The answer being streamed; none once it has ended.
    void setStreamingText(const std::optional<QString> &text);
    void setThinkingSteps(const QList<MindClient::ChatStep> &steps, bool active);

    MindChatInput *composer() const { return m_input; }
    // The bubbles made so far: the messages from `firstShown()` on.
    QList<MindChatBubbleView *> bubbles() const { return m_bubbles; }
    qsizetype messageCount() const { return m_all.size(); }
    qsizetype firstShown() const { return m_first; }
    // Older bubbles are still to be made for the view where it is.
    bool makingOlder() const;
    // The bubble of the streaming answer; nullptr while none streams.
    MindChatBubbleView *streamingBubble() const { return m_streaming; }
    MindChatThinkingStepper *thinkingStepper() const { return m_stepper; }
    QToolButton *exportButton() const { return m_export; }

Q_SIGNALS:
    void sendRequested();
    void voiceToggleRequested();
    void deepSearchRequested();
    void exportRequested(murmela::MindChatExportFormat format);
    void citationActivated(const murmela::MindChatCitation &citation);

protected:
    // Older bubbles left while the column was out of sight come now.
    void showEvent(QShowEvent *event) override;

private:
    MindChatBubbleView *makeBubble(const MindChatMessage &message);
    // The bubbles sit in pages of up to kPageSize: a page added or changed lays out only itself.
    void appendBubble(MindChatBubbleView *bubble);
    void dropEmptyPages();
    // Where the made bubbles start in the list, below the room held for the older ones.
    int madeTop() const;
    // The view is near enough the top of what is made to want older bubbles.
    bool wantsOlder() const;
    // Starts the older bubbles on the next turn when the view nears them, else once the
    // scrolling rests.
    void scheduleOlder();
    void holdRoom(int height);
    // Makes older bubbles for a slice of an idle turn of the event loop.
    void makeOlderAhead();
    // Lays the list out at once after a page went in above.
    void layOutNow();

    QString m_notebookID;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    // The bubbles of the stored messages in a box of their own: a streamed piece grows only the
    // streaming answer below it, and the box's layout keeps its measures.
    QWidget *m_messages;
    QVBoxLayout *m_messagesLayout;
    QList<MindChatBubbleView *> m_bubbles;
    QList<MindChatMessage> m_all;
    qsizetype m_first = 0;
    // Set while older bubbles went in above: the distance from the list's end to keep.
    std::optional<int> m_keepFromEnd;
    // Room above the made bubbles for the older messages, about as tall as they will be: a page
    // made takes its place from it, so nothing below moves.
    QSpacerItem *m_unmade;
    int m_room = 0;
    QTimer *m_olderAhead;
    // Since the view last moved, and whether a slice waited a turn for the scroll's paint.
    QElapsedTimer m_scrolled;
    bool m_olderDeferred = false;
    MindChatThinkingStepper *m_stepper;
    MindChatBubbleView *m_streaming = nullptr;
    MindChatInput *m_input;
    QWidget *m_header;
    QToolButton *m_export;
    bool m_followEnd = true;
};

} // namespace murmela
