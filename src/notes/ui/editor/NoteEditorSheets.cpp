#include "notes/ui/editor/NoteEditorSheets.h"

#include <QVBoxLayout>

#include "notes/ui/NotesDialogs.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

namespace {

// The body's start the event sheet shows and sends with the event.
constexpr int kEventSnippetLength = 280;

} // namespace

NoteEditorSheets::NoteEditorSheets(Host host, QWidget *editor)
    : QObject(editor)
    , m_host(std::move(host))
    , m_editor(editor)
{
}

QDialog *NoteEditorSheets::present(QWidget *content, const std::function<void()> &onClosed)
{
    auto *dialog = new QDialog(m_editor);
    dialog->setObjectName(content->objectName() + u".dialog"_qs);
    asNotesSheet(dialog, content->windowTitle());
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(dialog);
    layout->addWidget(content);
    connect(dialog, &QDialog::finished, this, [dialog, onClosed] {
        dialog->deleteLater();
        onClosed();
    });
    dialog->open();
    return dialog;
}

void NoteEditorSheets::setShowVersionHistory(bool show)
{
    if (show == showVersionHistory())
        return;
    if (!show) {
        m_versionSheet->done(QDialog::Accepted);
        return;
    }
    // A restore first records the stored note as a revision: the last keystrokes go there now,
    // or the restore would drop them.
    m_host.savePending();
    auto *sheet = new NotesVersionHistorySheet(
        m_host.working().id, [this](const NoteItem &restored) { m_host.takeRestored(restored); },
        [this] { setShowVersionHistory(false); }, m_host.versionHistory);
    sheet->setWindowTitle(notesUiText(u"notes.versionHistory.title"));
    m_versionSheet = present(sheet, [this] { m_versionSheet = nullptr; });
}

NotesVersionHistorySheet *NoteEditorSheets::versionHistorySheet() const
{
    return m_versionSheet ? m_versionSheet->findChild<NotesVersionHistorySheet *>() : nullptr;
}

void NoteEditorSheets::setShowEventCreate(bool show)
{
    if (show == showEventCreate())
        return;
    if (!show) {
        m_eventSheet->done(QDialog::Accepted);
        return;
    }
    // The sheet asks to be dismissed also when its event is made after the editor has gone.
    QPointer<NoteEditorSheets> self(this);
    const NoteItem note = m_host.working();
    auto *sheet = new NotesEventCreateSheet(
        note, note.body.left(kEventSnippetLength),
        [self](const QString &) {
            // The new link and the day's events show at once, not at the next edit.
            if (self)
                self->m_host.eventMade();
        },
        [self] {
            if (self)
                self->setShowEventCreate(false);
        },
        m_host.eventWriter);
    sheet->setWindowTitle(notesUiText(u"notes.eventCreate.title"));
    m_eventSheet = present(sheet, [this] { m_eventSheet = nullptr; });
}

NotesEventCreateSheet *NoteEditorSheets::eventCreateSheet() const
{
    return m_eventSheet ? m_eventSheet->findChild<NotesEventCreateSheet *>() : nullptr;
}

} // namespace murmela

#include "moc_NoteEditorSheets.cpp"
