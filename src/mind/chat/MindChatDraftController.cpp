#include "mind/chat/MindChatDraftController.h"

#include "base/UserDefaults.h"

namespace murmela {

MindChatDraftController::MindChatDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Mind, registry, parent)
{
}

MindChatDraftController &MindChatDraftController::shared()
{
    static MindChatDraftController instance;
    return instance;
}

void MindChatDraftController::bindNotebook(const std::optional<QString> &notebookId)
{
    m_notebookId = notebookId;
    m_chatDraft.clear();
    m_titleDraft.clear();
    if (notebookId)
        m_chatDraft = storedChatDraft(*notebookId);
}

QString MindChatDraftController::draftKey(const QString &notebookId)
{
    return QStringLiteral("mind.chat.draft.") + notebookId;
}

QString MindChatDraftController::storedChatDraft(const QString &notebookId)
{
    return UserDefaults::shared().stringValue(draftKey(notebookId));
}

void MindChatDraftController::bind(const std::optional<QString> &notebookId,
    std::function<void(const QString &)> onRestoreChat, std::function<void()> onClearNewTitle)
{
    m_notebookId = notebookId;
    m_restoreChat = std::move(onRestoreChat);
    m_clearTitle = std::move(onClearNewTitle);
    m_chatDraft.clear();
    m_titleDraft.clear();
    if (notebookId) {
        const QString stored = storedChatDraft(*notebookId);
        if (!stored.isEmpty()) {
            m_chatDraft = stored;
            if (m_restoreChat)
                m_restoreChat(stored);
        }
    }
    refreshDirty();
}

void MindChatDraftController::updateChatDraft(const QString &text, const std::optional<QString> &notebookId)
{
    m_notebookId = notebookId;
    m_chatDraft = text;
    refreshDirty();
}

void MindChatDraftController::updateNewTitleDraft(const QString &title)
{
    m_titleDraft = title;
    refreshDirty();
}

void MindChatDraftController::unbind()
{
    m_notebookId.reset();
    m_restoreChat = nullptr;
    m_clearTitle = nullptr;
    m_chatDraft.clear();
    m_titleDraft.clear();
    changeState(DirtyState::clean());
}

void MindChatDraftController::refreshDirty()
{
    const bool dirty = !m_chatDraft.trimmed().isEmpty() || !m_titleDraft.trimmed().isEmpty();
    changeState(dirty ? DirtyState::dirty() : DirtyState::clean());
}

NavigationPrepareResult MindChatDraftController::prepareForNavigation()
{
    if (m_notebookId) {
        if (m_chatDraft.trimmed().isEmpty())
            UserDefaults::shared().remove(draftKey(*m_notebookId));
        else
            UserDefaults::shared().setValue(draftKey(*m_notebookId), m_chatDraft);
    }
    if (!m_titleDraft.trimmed().isEmpty()) {
        if (m_clearTitle)
            m_clearTitle();
        m_titleDraft.clear();
    }
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_MindChatDraftController.cpp"
