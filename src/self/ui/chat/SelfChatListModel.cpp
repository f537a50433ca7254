/*
 * Presents the messages and the streaming text of SelfWindowModel as list rows, reading the
 * content on demand. It stores only how many messages it has announced and whether the live row
 * exists. rowCount() answers from these two and not from the model, because a Qt view must see the
 * count change only between the begin and end calls made in the two slots.
 */
#include "self/ui/chat/SelfChatListModel.h"

#include "foundation/L10n/UiText.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

SelfChatListModel::SelfChatListModel(SelfWindowModel *model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_messageCount(int(model->messages().size()))
    , m_streamingRow(model->streamingContent().has_value())
{
    connect(model, &SelfWindowModel::messagesChanged, this, &SelfChatListModel::onMessagesChanged);
    connect(model, &SelfWindowModel::streamingChanged, this, &SelfChatListModel::onStreamingChanged);
}

int SelfChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_messageCount + (m_streamingRow ? 1 : 0);
}

QVariant SelfChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The live row sits one past the last message: with 4 messages it is row 4 of 5. Roles not
    // listed give an invalid QVariant, which the delegate reads as an empty list or false.
    if (index.row() == m_messageCount) {
        switch (role) {
        case IdRole:
            return QStringLiteral("streaming");
        case RoleRole:
            return QStringLiteral("streaming");
        case ContentRole:
        case Qt::DisplayRole:
            return m_model->streamingContent().value_or(QString());
        default:
            return {};
        }
    }
    const SelfClient::ChatMessage &message = m_model->messages().at(index.row());
    switch (role) {
    case IdRole:
        return message.id;
    case RoleRole:
        return message.role;
    case ContentRole:
    case Qt::DisplayRole:
        return message.content;
    case ModeRole:
        return message.mode.value_or(QString());
    case CitationsRole:
        return QVariant::fromValue(message.citations.value_or(QList<MindClient::Citation>()));
    case ActionsRole:
        return QVariant::fromValue(m_model->actionsFor(message.id));
    case NotSentRole:
        return m_model->isNotSent(message.id);
    // A message that was not sent says so in place of its chips.
    case Qt::AccessibleDescriptionRole:
        return m_model->isNotSent(message.id) ? uitext::t(u"self.chatNotSent") : chipTexts(message);
    default:
        return {};
    }
}

QString SelfChatListModel::chipTexts(const SelfClient::ChatMessage &message) const
{
    // The delegate paints the chips: a screen reader hears them only from here.
    QStringList chips;
    for (const MindClient::Citation &citation : message.citations.value_or(QList<MindClient::Citation>()))
        chips.append(QStringLiteral("[%1] %2").arg(citation.index).arg(citation.source_title));
    for (const SelfAction &action : m_model->actionsFor(message.id))
        chips.append(action.label);
    return chips.join(QStringLiteral(" · "));
}

void SelfChatListModel::onMessagesChanged()
{
    // The signal does not say which messages changed, so all rows are reset. The streaming flag is
    // taken in the same step; a streamingChanged that follows with the same state then neither
    // inserts nor removes a row.
    beginResetModel();
    m_messageCount = int(m_model->messages().size());
    m_streamingRow = m_model->streamingContent().has_value();
    endResetModel();
}

void SelfChatListModel::onStreamingChanged()
{
    const bool streaming = m_model->streamingContent().has_value();
    // Only the first delta inserts the row; later ones find the flag set.
    if (streaming && !m_streamingRow) {
        beginInsertRows({}, m_messageCount, m_messageCount);
        m_streamingRow = true;
        endInsertRows();
    } else if (!streaming && m_streamingRow) {
        beginRemoveRows({}, m_messageCount, m_messageCount);
        m_streamingRow = false;
        endRemoveRows();
    } else if (streaming) {
        // dataChanged() has the row painted again. Its height is a separate matter, which
        // streamingRowChanged() passes to the list.
        const QModelIndex row = index(m_messageCount);
        Q_EMIT dataChanged(row, row);
        Q_EMIT streamingRowChanged();
    }
}

} // namespace murmela

#include "moc_SelfChatListModel.cpp"
