/*
 * Fills the title and body fields from one team note and passes what is typed on to a draft
 * controller shared by reference. bind() loads the fields, then starts an asynchronous binding of
 * the controller to the note; until the controller reports this note's id, edits stay in the
 * fields, and onBound() hands them over. setNote() binds again when the id changes, and leave()
 * unbinds. Save states come back through dirtyStateChanged into the status line. The coroutines
 * are free functions that keep what they need in their own frames, so they can finish after the
 * view is gone.
 */
#include "notes/ui/editor/TeamNoteEditorView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/TeamNotesDraftController.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/NotesUiText.h"
#include "notes/store/NotesStore.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The frame holds the store until the service has answered.
QCoro::Task<bool> saveThroughStore(std::shared_ptr<NotesStore> store, QString noteID, QString title, QString body)
{
    auto pendingUpdateTeamNote = store->updateTeamNote(std::move(noteID), std::move(title), std::move(body));
    co_return co_await std::move(pendingUpdateTeamNote);
}

// Takes the pointer by value, so the coroutine frame owns a share of the store across the await; a
// reference into the caller's closure could dangle before the service answers.
QCoro::Task<void> deleteThroughStore(std::shared_ptr<NotesStore> store)
{
    auto pendingDeleteSelectedTeamNote = store->deleteSelectedTeamNote();
    co_await std::move(pendingDeleteSelectedTeamNote);
}

// The first binding asks nothing of the service: with nothing bound before, there is no save.
QCoro::Task<void> bindDraft(TeamNotesDraftController *drafts, TeamNoteItem note,
    TeamNotesDraftController::SaveCallback save, std::function<void(bool)> bound)
{
    QCoro::Task<bool> binding = drafts->bind(std::move(note), std::move(save));
    const bool done = co_await std::move(binding);
    // Runs after the wait, when the view may already be destroyed or show another note; the
    // callback given by bind() checks both.
    bound(done);
}

// Touches only the controller, never the view, so the view may be destroyed while this waits.
QCoro::Task<void> unbindDraft(TeamNotesDraftController *drafts)
{
    QCoro::Task<bool> unbinding = drafts->unbind();
    co_await std::move(unbinding);
}

} // namespace

TeamNoteEditorView::Services TeamNoteEditorView::servicesFor(std::shared_ptr<NotesStore> store)
{
    Services services;
    // The closure holds its own share of the store. bind() copies it into the save callback, so
    // the store lives as long as the controller keeps that callback.
    services.save = [store](QString noteID, QString title, QString body) {
        return saveThroughStore(store, std::move(noteID), std::move(title), std::move(body));
    };
    services.deleteNote = [store] { return deleteThroughStore(store); };
    return services;
}

TeamNoteEditorView::TeamNoteEditorView(
    const TeamNoteItem &note, TeamNotesDraftController &drafts, Services services, QWidget *parent)
    : QWidget(parent)
    , m_note(note)
    , m_drafts(drafts)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.teamEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_author = plainLabel(this);
    m_author->setObjectName(QStringLiteral("notes.teamEditor.author"));
    // The author's address and the service's failure text come from outside: never markup.
    m_author->setTextFormat(Qt::PlainText);
    m_author->setForegroundRole(QPalette::PlaceholderText);
    // Made once from the author label's font and used again for the status label, so both stay the
    // same size.
    QFont caption = m_author->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_author->setFont(caption);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("notes.teamEditor.title"));
    m_title->setPlaceholderText(notesUiText(u"notes.untitled"));
    m_title->setFrame(false);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("notes.teamEditor.body"));
    m_body->setMinimumHeight(160);
    auto *footer = new QHBoxLayout;
    m_status = plainLabel(this);
    m_status->setObjectName(QStringLiteral("notes.teamEditor.status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setFont(caption);
    m_delete = new QPushButton(notesUiText(u"notes.teamDelete"), this);
    m_delete->setObjectName(QStringLiteral("notes.teamEditor.delete"));
    // In a dialog, Enter presses an auto-default button; with this off, Enter in the title field
    // does not start a deletion.
    m_delete->setAutoDefault(false);
    connect(
        m_delete, &QPushButton::clicked, this, [this] { detach(deleteNote(), QStringLiteral("team note delete")); });
    footer->addWidget(m_status);
    footer->addStretch(1);
    footer->addWidget(m_delete);
    layout->addWidget(m_author);
    layout->addWidget(m_title);
    layout->addWidget(m_body, 1);
    layout->addLayout(footer);

    // Connected before bind(), so filling the fields there already calls onEdited(); m_loading is
    // what holds those calls back.
    connect(m_title, &QLineEdit::textChanged, this, &TeamNoteEditorView::onEdited);
    connect(m_body, &QPlainTextEdit::textChanged, this, &TeamNoteEditorView::onEdited);
    connect(&m_drafts, &TeamNotesDraftController::dirtyStateChanged, this, &TeamNoteEditorView::onDirtyStateChanged);
    bind();
}

TeamNoteEditorView::~TeamNoteEditorView()
{
    // The controller's state may change while the fields are being taken apart.
    disconnect(&m_drafts, nullptr, this, nullptr);
}

void TeamNoteEditorView::leave()
{
    // The task is given the controller's address alone, so the caller need not wait for it before
    // destroying the view.
    detach(unbindDraft(&m_drafts), QStringLiteral("team note editor closing"));
}

void TeamNoteEditorView::bind()
{
    if (m_note.authorEmail) {
        m_author->setText(AppLanguageStore::fillPlaceholders(notesUiText(u"notes.teamAuthor"), {*m_note.authorEmail}));
    }
    m_author->setVisible(m_note.authorEmail.has_value());
    // Both setters emit textChanged at once. Going from note A to B and back to A while the
    // controller still holds A, setting A's title would otherwise send it to A's draft together
    // with B's body.
    m_loading = true;
    m_title->setText(m_note.title);
    m_body->setPlainText(m_note.body);
    m_loading = false;
    // The draft saves into the note it was made for, whatever is selected when the save runs.
    TeamNotesDraftController::SaveCallback save;
    if (m_services.save) {
        // Copies the service function and the id instead of capturing the view, as the controller
        // may call this after the view is gone. Without a save service the controller gets an
        // empty callback.
        save = [save = m_services.save, noteID = m_note.id](
                   QString title, QString body) { return save(noteID, std::move(title), std::move(body)); };
    }
    // The answer can come late. If A's binding answers after setNote() moved on to B, the ids
    // differ and the answer is dropped; if the view is gone, the pointer is null.
    QPointer<TeamNoteEditorView> self(this);
    const QString noteID = m_note.id;
    detach(bindDraft(&m_drafts, m_note, std::move(save),
               [self, noteID](bool bound) {
                   if (self && self->m_note.id == noteID)
                       self->onBound(bound);
               }),
        QStringLiteral("team note editor binding"));
    // Reads the state once by hand, so the status line is right even when binding emits no change.
    onDirtyStateChanged(m_drafts.dirtyState());
}

// Hands the fields over even if nothing was typed meanwhile. After a failed binding the fields
// keep their text and the draft is left alone.
void TeamNoteEditorView::onBound(bool bound)
{
    // What was typed while the binding waited for an earlier save joins the draft now.
    if (bound)
        onEdited();
}

void TeamNoteEditorView::setNote(const TeamNoteItem &note)
{
    // Compared before m_note is overwritten. With the same id only m_note changes: note() then
    // returns the new copy, while title() and bodyText() still return what is in the fields.
    const bool other = note.id != m_note.id;
    m_note = note;
    if (other)
        bind();
}

QString TeamNoteEditorView::title() const
{
    return m_title->text();
}

QString TeamNoteEditorView::bodyText() const
{
    return m_body->toPlainText();
}

void TeamNoteEditorView::onEdited()
{
    // Until the draft is this note's (an earlier note's save still running, or failed), an edit
    // must not become the other note's draft.
    if (m_loading || m_drafts.noteID() != m_note.id)
        return;
    // Title and body go together, whichever of them changed.
    m_drafts.updateDraft(m_title->text(), m_body->toPlainText());
}

std::optional<QString> TeamNoteEditorView::draftStatusLabel(const DirtyState &state)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (state.kind()) {
    case DirtyState::Kind::Clean:
        return std::nullopt;
    case DirtyState::Kind::Dirty:
        return notesUiText(u"notes.draft.unsaved");
    case DirtyState::Kind::Saving:
        return notesUiText(u"notes.draft.saving");
    case DirtyState::Kind::OfflinePending:
        return notesUiText(u"notes.draft.offline");
    case DirtyState::Kind::SaveFailed:
        return state.message();
    }
    return std::nullopt;
}

void TeamNoteEditorView::onDirtyStateChanged(const DirtyState &state)
{
    const std::optional<QString> label = draftStatusLabel(state);
    m_status->setText(label.value_or(QString()));
    // Visibility follows whether there is a label, not whether its text is empty: a failure with
    // an empty message still shows the line.
    m_status->setVisible(label.has_value());
}

QCoro::Task<void> TeamNoteEditorView::deleteNote()
{
    // Calling an empty std::function throws, so an editor without this service does nothing on
    // Delete.
    if (!m_services.deleteNote)
        co_return;
    QCoro::Task<void> removal = m_services.deleteNote();
    // No member is used after this wait, so the view may go while the deletion runs.
    co_await std::move(removal);
}

} // namespace murmela

#include "moc_TeamNoteEditorView.cpp"
