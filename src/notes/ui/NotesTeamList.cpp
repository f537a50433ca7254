/*
 * Shows the team's notes as a header with a refresh button over a stack of four pages: busy bar,
 * error, list and empty state. The store behind the NotesView holds the data and the selection;
 * its signals lead to refresh() or showSelection(), which copy that state into the widgets. A
 * click goes the other way, through chooseTeamNote() and the view's guard to the store. m_syncing
 * marks the list's own updates so that they are not taken for clicks.
 */
#include "notes/ui/NotesTeamList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include "account/TeamNotesDraftController.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/NotesView.h"

namespace murmela {

namespace {

QString teamText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A row is the title, the first two body lines joined by a space, and the author's email when
// there is one: title "Plan" with body lines a, b and c reads "Plan" over "a b". An empty body
// still adds its line break.
QString teamRowText(const TeamNoteItem &note)
{
    QString text = note.title.isEmpty() ? teamText(u"notes.untitled") : note.title;
    const QStringList body = note.body.split(QLatin1Char('\n'));
    text += QLatin1Char('\n') + body.mid(0, 2).join(QLatin1Char(' '));
    if (note.authorEmail)
        text += QLatin1Char('\n') + *note.authorEmail;
    return text;
}

} // namespace

QWidget *makeNotesEmptyState(const QString &title, const QString &hint, QWidget *parent)
{
    auto *empty = new QWidget(parent);
    auto *layout = new QVBoxLayout(empty);
    // This stretch and the one at the end share the spare height, which keeps the two labels in
    // the vertical middle.
    layout->addStretch();
    auto *heading = new QLabel(title, empty);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    auto *description = new QLabel(hint, empty);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(description);
    layout->addStretch();
    return empty;
}

NotesTeamList::NotesTeamList(NotesView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    auto *title = new QLabel(teamText(u"notes.teamFolder"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    header->addWidget(title);
    header->addStretch();
    m_refresh = new QPushButton(teamText(u"notes.refresh"), this);
    m_refresh->setObjectName(QStringLiteral("notes.team.refresh"));
    connect(m_refresh, &QPushButton::clicked, this,
        [this] { detach(m_view.store().reloadTeamNotes(), QStringLiteral("team notes refresh")); });
    header->addWidget(m_refresh);
    layout->addLayout(header);

    m_body = new QStackedWidget(this);
    m_spinner = new QProgressBar(m_body);
    m_spinner->setRange(0, 0);
    auto *spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner);
    spinnerLayout->addStretch();
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("notes.team.error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_error->setContentsMargins(12, 12, 12, 12);
    m_list = new QListWidget(m_body);
    m_list->setObjectName(QStringLiteral("notes.team.list"));
    m_list->setWordWrap(true);
    m_empty = makeNotesEmptyState(teamText(u"notes.teamEmpty"), teamText(u"notes.teamEmptyHint"), m_body);
    // The page order has to match Body: body() casts the index to it and refresh() casts it back,
    // so a page added or moved here needs the same change there.
    m_body->addWidget(spinnerPage);
    m_body->addWidget(m_error);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        // Rows changed by refresh() or showSelection() are not choices of the user, and clearing
        // the list leaves no current item.
        if (m_syncing || !current)
            return;
        chooseTeamNote(current->data(Qt::UserRole).toString());
        // If the guard held the switch back, this puts the highlight back on the note the store
        // still has selected.
        showSelection();
    });

    NotesStore &store = view.store();
    for (auto signal : {&NotesStore::teamNotesChanged, &NotesStore::teamNotesLoadingChanged,
             &NotesStore::teamNotesErrorChanged, &NotesStore::selectedTeamFolderIDChanged})
        connect(&store, signal, this, &NotesTeamList::refresh);
    connect(&store, &NotesStore::selectedTeamNoteIDChanged, this, &NotesTeamList::showSelection);
    refresh();
}

NotesTeamList::Body NotesTeamList::body() const
{
    return Body(m_body->currentIndex());
}

// False means the selection has not changed yet. The callback repeats the call with its own copy
// of the id, and does nothing once this widget is gone.
bool NotesTeamList::chooseTeamNote(const std::optional<QString> &noteID)
{
    // Only the team draft is asked: the local editor is not open beside a team note. A save that
    // has to run first makes the switch once it has saved.
    QPointer<NotesTeamList> self(this);
    if (!m_view.guardTeamSelection([self, noteID] {
            if (self)
                self->chooseTeamNote(noteID);
        }))
        return false;
    m_view.store().setSelectedTeamNoteID(noteID);
    return true;
}

void NotesTeamList::refresh()
{
    NotesStore &store = m_view.store();
    m_refresh->setEnabled(!store.teamNotesLoading());
    Body shown = Body::empty;
    // The busy page is only for a load with nothing to show yet; a reload leaves the list or the
    // error on screen. An error goes before notes loaded earlier.
    if (store.teamNotesLoading() && store.teamNotes().isEmpty())
        shown = Body::loading;
    else if (store.teamNotesError())
        shown = Body::error;
    else if (!store.teamNotes().isEmpty())
        shown = Body::list;
    m_error->setText(store.teamNotesError().value_or(QString()));
    // clear() and the inserts can move the current row; without the flag that would select notes
    // in the store.
    m_syncing = true;
    m_list->clear();
    for (const TeamNoteItem &note : store.teamNotesInSelectedFolder()) {
        auto *item = new QListWidgetItem(teamRowText(note), m_list);
        item->setData(Qt::UserRole, note.id);
    }
    m_syncing = false;
    m_body->setCurrentIndex(int(shown));
    showSelection();
}

void NotesTeamList::showSelection()
{
    m_syncing = true;
    const std::optional<QString> &selected = m_view.store().selectedTeamNoteID();
    // Start from no current row, so that a selected note outside the listed folder leaves nothing
    // highlighted.
    m_list->setCurrentRow(-1);
    for (int row = 0; selected && row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toString() == *selected) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    m_syncing = false;
}

} // namespace murmela
