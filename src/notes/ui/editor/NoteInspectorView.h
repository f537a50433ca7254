#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <QCoro/QCoroTask>

#include "notes/records/NoteCalendarLink.h"
#include "notes/records/NoteItem.h"
#include "notes/services/NoteTemplate.h"
#include "notes/database/NotesKnowledgeIndex.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class NotesAgendaStore;
class NotesAgendaView;
class NotesDatabase;

// What the inspector reads besides the note.
struct NoteInspectorServices
{
    // Where backlinks and calendar links are read: the shared notes database when none, and
    // nothing at all while that is not open.
    NotesDatabase *database = nullptr;
    // The day agenda's store; one from the installed calendar when none.
    std::function<std::unique_ptr<NotesAgendaStore>()> agendaStore;
    // The time a template is applied at; the system's when none.
    std::function<QDateTime()> now;
};

// The side column of the note editor: templates, the notes the body links to, the notes linking
// here, the note's calendar links and the agenda of the day it was last edited. It changes the note
// only by handing an edited copy to its editor (noteEdited()) and writes nothing itself. Links are
// matched again only when the body's links or the notes list change; the database is read when
// another note comes in or "murmela.notesDidChange" names this one. Main thread.
class NoteInspectorView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteInspectorView)

public:
    using OpenNote = std::function<void(const QString &noteID)>;
    using Services = NoteInspectorServices;

    // Note buttons shown per list; the rest are left out.
    static constexpr int kMaxNoteButtons = 8;

    NoteInspectorView(const NoteItem &note, QList<NoteItem> allNotes, OpenNote onOpenNote,
        Services services = Services(), QWidget *parent = nullptr);
    ~NoteInspectorView() override;

    const NoteItem &note() const { return m_note; }
    void setNote(const NoteItem &note);
    // The notes wiki links are resolved among, in the order the links list them.
    void setAllNotes(QList<NoteItem> allNotes);
    // Templates and the link button take clicks only while the note can be edited.
    void setEditable(bool editable);
    // Reads the note's calendar links and the agenda's day again: an event was just made.
    void refreshCalendar();

    const QList<NoteItem> &linkedNotes() const { return m_linked; }
    const QList<NoteItem> &backlinks() const { return m_backlinks; }
    const QList<NoteCalendarLink> &calendarLinks() const { return m_calendarLinks; }
    // The template waiting for the confirmation dialog.
    const std::optional<NoteTemplate> &pendingTemplate() const { return m_pendingTemplate; }
    QMessageBox *templateDialog() const;
    NotesAgendaView *agenda() const { return m_agenda; }

    // A template's button: `blank` at once, any other once the dialog confirms it.
    void chooseTemplate(NoteTemplate noteTemplate);
    // Appends an empty wiki link to the body.
    void insertLink();

    QSize sizeHint() const override;

    // The notes of `allNotes` that one of `links` names (by id, or by title without regard to
    // case), in the order of `allNotes`, each once.
    static QList<NoteItem> linkedNotes(const QList<NotesKnowledgeIndex::Link> &links, const QList<NoteItem> &allNotes);
    // `body` with "[[]]" at its end, after a line feed unless the body is empty.
    static QString withEmptyLink(const QString &body);

Q_SIGNALS:
    // The inspector changed the note (a template, an inserted link): note() holds the copy for
    // the editor to take.
    void noteEdited();

private:
    void build();
    // A group box titled with `key`'s text and the symbol, named `key`; its rows' layout.
    QVBoxLayout *addSection(QVBoxLayout *column, QStringView key, const QString &symbol);
    void buildTemplates(QVBoxLayout *column);
    void onTemplateDialogFinished();
    void applyEdit(const NoteItem &edited);
    void openNote(const QString &noteID);
    void onNotesDidChange(const QVariantMap &userInfo);

    void matchLinks();
    // The backlinks and calendar links are read off the main thread; the newest read is shown.
    struct Stored
    {
        QList<NoteItem> backlinks;
        QList<NoteCalendarLink> calendarLinks;
    };
    void readStored();
    QCoro::Task<void> readStoredAsync(NotesDatabase &db, std::uint64_t read);
    void showStored(Stored stored);
    void rebuildNoteButtons(QVBoxLayout *rows, const QList<NoteItem> &notes, QStringView emptyKey);
    void rebuildCalendarLinks();
    QWidget *calendarRow(const NoteCalendarLink &link);
    QString calendarName(const NoteCalendarLink &link) const;
    NotesDatabase *database() const;
    QDateTime now() const;

    NoteItem m_note;
    QList<NoteItem> m_allNotes;
    OpenNote m_onOpenNote;
    Services m_services;
    QList<NotesKnowledgeIndex::Link> m_links;
    QList<NoteItem> m_linked;
    QList<NoteItem> m_backlinks;
    QList<NoteCalendarLink> m_calendarLinks;
    // The note the lists shown belong to, and the count of reads asked for.
    QString m_storedNoteID;
    std::uint64_t m_storedRead = 0;
    bool m_shownOnce = false;
    std::optional<NoteTemplate> m_pendingTemplate;
    bool m_editable = true;

    QList<QToolButton *> m_templateButtons;
    QPushButton *m_insertLink = nullptr;
    QVBoxLayout *m_linkRows = nullptr;
    QVBoxLayout *m_backlinkRows = nullptr;
    QVBoxLayout *m_calendarRows = nullptr;
    NotesAgendaView *m_agenda = nullptr;
    QPointer<QMessageBox> m_templateDialog;
};

} // namespace murmela
