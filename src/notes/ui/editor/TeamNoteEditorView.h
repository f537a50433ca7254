#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "account/TeamNotesService.h"
#include "foundation/navigation/DirtyState.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace murmela {

class NotesStore;
class TeamNotesDraftController;

// The editor of one shared team note: its author, title and body, the save state of its draft
// and Delete. Every edit goes to the team notes' draft controller, which saves it 400 ms after the
// last one and when the editor leaves. Hosted by the notes window for the selected team note; a
// new selection is handed in with setNote. Main thread.
class TeamNoteEditorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamNoteEditorView)

public:
    struct Services
    {
        // Saves title and body into the team note `noteID`; true when the service took them.
        std::function<QCoro::Task<bool>(QString noteID, QString title, QString body)> save;
        // Deletes the selected team note.
        std::function<QCoro::Task<void>()> deleteNote;
    };

    // The store's team note calls: the save names its note, the deletion is of the selected one.
    // The calls keep the store: a draft's last save may run after its window has closed.
    static Services servicesFor(std::shared_ptr<NotesStore> store);

    TeamNoteEditorView(
        const TeamNoteItem &note, TeamNotesDraftController &drafts, Services services, QWidget *parent = nullptr);
    // Only frees: the window lets the editor leave() before it goes.
    ~TeamNoteEditorView() override;

    // The window closes, hides or drops the editor: the draft saves what is pending and lets the
    // note go; the save goes on in the controller, which outlives the view.
    void leave();

    // The window's newest copy of the selected note: another id binds afresh, the same id keeps
    // the text being edited.
    void setNote(const TeamNoteItem &note);
    const TeamNoteItem &note() const { return m_note; }
    QString title() const;
    QString bodyText() const;
    // The status line's text; none while the draft is clean.
    static std::optional<QString> draftStatusLabel(const DirtyState &state);
    QCoro::Task<void> deleteNote();

private:
    void bind();
    // Hands the fields to the draft, when it is this note's.
    void onEdited();
    void onBound(bool bound);
    void onDirtyStateChanged(const DirtyState &state);

    TeamNoteItem m_note;
    TeamNotesDraftController &m_drafts;
    Services m_services;
    bool m_loading = false;

    QLabel *m_author = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace murmela
