#pragma once

#include <functional>

#include <QWidget>

class QMessageBox;

namespace murmela {

class SelfCaptureOutboxBanner;
class SelfChatColumn;
class SelfChatTTSPlayer;
class SelfSetupColumn;
class SelfWindowModel;

// The Self window's content: the queued-capture banner over the setup column beside the chat
// column, and the confirmation of a mail draft the assistant suggests. Owns its model and
// starts it when first shown.
class SelfView final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> openPrivacySettings;
    };

    // Takes over `model`; `player` is owned by the view too.
    SelfView(SelfWindowModel *model, SelfChatTTSPlayer *player, Actions actions, QWidget *parent = nullptr);
    ~SelfView() override;

    SelfWindowModel *model() const { return m_model; }
    SelfSetupColumn *setupColumn() const { return m_setup; }
    // The columns are made again when the UI language changes.
    SelfChatColumn *chatColumn() const { return m_chat; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Makes the banner row and the two columns, keeping the sections placed in the old ones.
    void build();
    void refresh();
    void onPendingAction();

    SelfWindowModel *m_model;
    SelfChatTTSPlayer *m_player;
    Actions m_actions;
    QWidget *m_body = nullptr;
    QWidget *m_outboxRow = nullptr;
    SelfCaptureOutboxBanner *m_outbox = nullptr;
    SelfSetupColumn *m_setup = nullptr;
    SelfChatColumn *m_chat = nullptr;
    QMessageBox *m_confirm = nullptr;
    bool m_started = false;
};

} // namespace murmela
