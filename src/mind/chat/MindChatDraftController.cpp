/*
 * Keeps two drafts in memory, the chat text and the title of a new notebook, and stores only the
 * chat text, under one user-defaults key per notebook. storeChatDraft() works on the bound id and
 * the current text as a pair, so the two must belong together whenever it runs. bind() and the
 * update methods work out the dirty state from both drafts, while unbind() and
 * prepareForNavigation() set it to clean outright.
 */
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

// Unlike bind(), this stores nothing first and leaves the callbacks and the dirty state as they
// are.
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
    // What the previous binding holds is the user's until it is stored.
    storeChatDraft();
    // Changed only after the store above; the other way round, the old notebook's text would be
    // filed under the new id.
    m_notebookId = notebookId;
    m_restoreChat = std::move(onRestoreChat);
    m_clearTitle = std::move(onClearNewTitle);
    m_chatDraft.clear();
    m_titleDraft.clear();
    if (notebookId) {
        const QString stored = storedChatDraft(*notebookId);
        if (!stored.isEmpty()) {
            m_chatDraft = stored;
            // The member is set before the call, so a callback that reports the same text back
            // through updateChatDraft() finds it already stored and writes nothing.
            if (m_restoreChat)
                m_restoreChat(stored);
        }
    }
    refreshDirty();
}

void MindChatDraftController::updateChatDraft(const QString &text, const std::optional<QString> &notebookId)
{
    // Without a notebook the text stays in memory and counts as dirty, but is not stored.
    m_notebookId = notebookId;
    m_chatDraft = text;
    // On disk with each edit (the defaults write on the next turn): a kill keeps the newest text,
    // not one kept at an earlier quit.
    storeChatDraft();
    refreshDirty();
}

void MindChatDraftController::storeChatDraft()
{
    if (!m_notebookId)
        return;
    const QString key = draftKey(*m_notebookId);
    // Trimming only decides whether the draft is blank: "  " removes the entry, while " hi " is
    // stored with its spaces.
    if (m_chatDraft.trimmed().isEmpty()) {
        if (UserDefaults::shared().contains(key))
            UserDefaults::shared().remove(key);
    } else if (UserDefaults::shared().stringValue(key) != m_chatDraft) {
        UserDefaults::shared().setValue(key, m_chatDraft);
    }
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
    storeChatDraft();
    if (!m_titleDraft.trimmed().isEmpty()) {
        // Runs while m_titleDraft still holds the title; the member is emptied afterwards whether
        // or not a callback is set.
        if (m_clearTitle)
            m_clearTitle();
        m_titleDraft.clear();
    }
    // Has to come last: a callback that calls updateNewTitleDraft() would mark the state dirty
    // again while chat text is held.
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_MindChatDraftController.cpp"
