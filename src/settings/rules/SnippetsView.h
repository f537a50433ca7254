#pragma once

#include "settings/rules/RuleListView.h"
#include "settings/rules/SnippetsViewModel.h"

namespace murmela {

class NotesWriter;

// The snippets: spoken trigger phrases and the texts they expand to; a row's menu makes a note.
class SnippetsView final : public RuleListView
{
    Q_OBJECT

public:
    using Presentation = RuleListPresentation;

    // Owns `model`; `onSync` is the host's background sync, called each time the editor is shown.
    SnippetsView(Presentation presentation, std::function<void()> onSync = {},
        SnippetsViewModel *model = new SnippetsViewModel, QWidget *parent = nullptr);

    SnippetsViewModel *vm() const { return m_vm; }
    // The context-menu action: a new Inbox note from the snippet at `position`.
    void createNote(int position);
    void setNotesWriter(NotesWriter &notes) { m_notes = &notes; }

protected:
    QWidget *makeRow(int position) override;
    void addRowActions(QMenu *menu, int position) override;

private:
    SnippetsViewModel *m_vm;
    NotesWriter *m_notes;
};

} // namespace murmela
