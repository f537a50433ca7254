#pragma once

#include <functional>
#include <optional>

#include "foundation/navigation/DraftController.h"

namespace murmela {

// Keeps the Mind chat draft of the bound notebook and the new-notebook title draft. The Mind
// chat view feeds it and marks it dirty.
class MindChatDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit MindChatDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static MindChatDraftController &shared();

    // The notebook whose chat is on screen; none when no notebook is open. Empties both drafts
    // and takes the notebook's stored chat draft when it is not empty, so that leaving without
    // an edit keeps it.
    void bindNotebook(const std::optional<QString> &notebookId);
    std::optional<QString> boundNotebook() const { return m_notebookId; }

    void setChatDraft(const QString &text) { m_chatDraft = text; }
    QString chatDraft() const { return m_chatDraft; }
    void setNewNotebookTitleDraft(const QString &title) { m_titleDraft = title; }
    QString newNotebookTitleDraft() const { return m_titleDraft; }
    // Called when a pending new-notebook title is dropped on leaving.
    void setClearTitleCallback(std::function<void()> callback) { m_clearTitle = std::move(callback); }

    // The chat draft stored for `notebookId`, empty when there is none.
    static QString storedChatDraft(const QString &notebookId);

    // The window's side: attaches to its open notebook (or none) with the actions that put a
    // restored text into its chat input and empty its title field, restoring the stored draft.
    void bind(const std::optional<QString> &notebookId, std::function<void(const QString &)> onRestoreChat,
        std::function<void()> onClearNewTitle);
    // Each edit of the window's chat input (empty after a send), for the notebook open then; stored
    // at once, so that a kill keeps it.
    void updateChatDraft(const QString &text, const std::optional<QString> &notebookId);
    void updateNewTitleDraft(const QString &title);
    // The window is gone: no notebook, no actions, no drafts, clean. The stored drafts stay.
    void unbind();
    // The user-defaults key of a notebook's chat draft: "mind.chat.draft." followed by the id.
    static QString draftKey(const QString &notebookId);

    // Stores or removes the bound notebook's chat draft, drops the new-notebook title draft
    // and proceeds.
    NavigationPrepareResult prepareForNavigation() override;

private:
    // Stores the bound notebook's chat draft, or removes it when blank.
    void storeChatDraft();
    // Dirty while either draft holds more than white space.
    void refreshDirty();

    std::optional<QString> m_notebookId;
    QString m_chatDraft;
    QString m_titleDraft;
    std::function<void()> m_clearTitle;
    std::function<void(const QString &)> m_restoreChat;
};

} // namespace murmela
