#pragma once

#include <functional>

#include <QListView>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class SelfChatMessageView;
class SelfChatListModel;
class SelfChatTTSPlayer;
class SelfErrorBannerView;
class SelfWindowModel;

// The list of the Self chat: one view over the transcript's rows.
class SelfChatListView final : public QListView
{
    Q_OBJECT

public:
    explicit SelfChatListView(QWidget *parent = nullptr);
    // Lays the rows out again: a row's height changed.
    void relayout() { scheduleDelayedItemsLayout(); }
    // Whether the transcript keeps its newest row in sight as rows come and grow: true until the
    // user scrolls up, and again once they scroll back to the end.
    bool followsEnd() const { return m_followsEnd; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_followsEnd = true;
};

// The chat column of the Self window: title, the banner of a blocked chat, the transcript with
// the live bubble, the context line, follow-up questions, the action result, read-aloud and the
// input row with voice, text field and send.
class SelfChatColumn final : public QWidget
{
    Q_OBJECT

public:
    SelfChatColumn(SelfWindowModel *model, SelfChatTTSPlayer *player, QWidget *parent = nullptr);

    void setOpenPrivacySettings(std::function<void()> open) { m_openPrivacy = std::move(open); }
    SelfChatListView *list() const { return m_list; }
    QLineEdit *input() const { return m_input; }
    QPushButton *sendButton() const { return m_send; }

private:
    void refresh();
    void rebuildFollowUps();

    SelfWindowModel *m_model;
    SelfChatTTSPlayer *m_player;
    std::function<void()> m_openPrivacy;
    SelfErrorBannerView *m_banner;
    SelfChatListView *m_list;
    SelfChatListModel *m_rows;
    SelfChatMessageView *m_delegate;
    QLabel *m_empty;
    QLabel *m_context;
    QWidget *m_followUps;
    QVBoxLayout *m_followUpLayout;
    QStringList m_shownFollowUps;
    QLabel *m_actionResult;
    QToolButton *m_speak;
    QToolButton *m_voice;
    QLineEdit *m_input;
    QPushButton *m_send;
    QLabel *m_blockedNote;
    QTimer m_cursorBlink;
};

} // namespace murmela
