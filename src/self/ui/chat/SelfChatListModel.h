#pragma once

#include <QAbstractListModel>
#include <QList>

#include "mind/records/ChatRecords.h"
#include "self/records/SelfAction.h"
#include "self/records/SelfChatRecords.h"

namespace murmela {

class SelfWindowModel;

// The transcript of the Self window as rows for one list view: one row per message, and a last
// row for the reply while it streams. A delta changes only that row, so a long reply or a long
// transcript never rebuilds a widget per message.
class SelfChatListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RoleRole, // "user", "assistant", or "streaming" for the live row
        ContentRole,
        ModeRole,
        CitationsRole, // QVariant of QList<MindClient::Citation>
        ActionsRole, // QVariant of QList<SelfAction>
        NotSentRole, // bool: a message a restart found unanswered
    };

    explicit SelfChatListModel(SelfWindowModel *model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    bool hasStreamingRow() const { return m_streamingRow; }

Q_SIGNALS:
    // The live row's text grew: its height may have changed.
    void streamingRowChanged();

private:
    // The citation and action chips of `message`, as one line.
    QString chipTexts(const SelfClient::ChatMessage &message) const;
    void onMessagesChanged();
    void onStreamingChanged();

    SelfWindowModel *m_model;
    int m_messageCount = 0;
    bool m_streamingRow = false;
};

} // namespace murmela

Q_DECLARE_METATYPE(QList<murmela::MindClient::Citation>)
Q_DECLARE_METATYPE(QList<murmela::SelfAction>)
