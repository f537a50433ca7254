/*
 * Turns the state of an agenda store into a column of widgets inside a group box. Showing the view
 * or changing its day goes to m_loads, which owns the store; the store's changed signal then leads
 * to rebuild(). That method takes a snapshot of the state, compares it with the one on screen and
 * replaces the rows only if they differ. m_answered records that a load has finished, after which
 * later loads leave the old rows standing until their answer.
 */
#include "notes/ui/panels/NotesAgendaView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/ui/ErrorRetryView.h"
#include "notes/ui/panels/NotesCalendarRows.h"
#include "notes/ui/NotesLayouts.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

NotesAgendaView::NotesAgendaView(
    const QDateTime &date, OpenNote onOpenNote, std::unique_ptr<NotesAgendaStore> store, QWidget *parent)
    : QGroupBox(notesUiText(u"notes.agenda.title"), parent)
    , m_loads(date, std::move(store))
    , m_onOpenNote(std::move(onOpenNote))
{
    setObjectName(QStringLiteral("notes.agenda"));
    m_rows = new QVBoxLayout(this);
    m_rows->setSpacing(8);
    connect(&m_loads.store(), &NotesAgendaStore::changed, this, &NotesAgendaView::rebuild);
    // Shows the store's state before any signal arrives; with no snapshot yet, this first call
    // always builds.
    rebuild();
}

NotesAgendaView::~NotesAgendaView() = default;

void NotesAgendaView::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Qt sends a show event each time the view appears, so m_loads hears of every one, not just
    // the first.
    m_loads.shown();
}

void NotesAgendaView::rebuild()
{
    const NotesAgendaStore &store = m_loads.store();
    // Walking the notes reloads the agenda at each other day: once a day has been shown, its rows
    // stay until the next answer, and an answer that shows the same is not built again.
    if (store.isLoading() && m_answered)
        return;
    Shown shown {store.isLoading(), store.errorMessage(), store.items()};
    if (m_shown == shown)
        return;
    // Must run before m_shown is replaced, as it looks for the step from loading to not loading.
    // The first load stores loading = true; its answer, even an error, has loading = false and
    // sets the flag. The constructor's idle state doesn't count, having no snapshot before it.
    m_answered = m_answered || (m_shown && m_shown->loading && !shown.loading);
    m_shown = std::move(shown);
    clearLayoutLater(m_rows);
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The order decides what wins: loading hides an error, and an error hides any items the store
    // still holds.
    if (m_loads.store().isLoading()) {
        m_rows->addWidget(NotesCalendarRows::progress(this, language.t(u"notes.agenda.loading")));
    } else if (const auto &message = m_loads.store().errorMessage()) {
        // Once a load has answered, a retry shows no progress bar: this message stays until the
        // new answer, and is kept if the same error returns.
        m_rows->addWidget(new ErrorRetryView(
            *message, [this] { m_loads.reload(); }, this));
    } else if (!m_loads.store().items().isEmpty()) {
        for (const NotesAgendaStore::Item &item : m_loads.store().items()) {
            auto *row = new QWidget(this);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            QLabel *time = NotesCalendarRows::timeLabel(row, item.startDate, ScreenStyle::TextRole::Caption);
            // A fixed width lines the titles up: with the spacing of 8, each text column starts 62
            // pixels into its row, however wide the time is.
            time->setFixedWidth(54);
            line->addWidget(time, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            QLabel *title = ScreenStyle::label(row, ScreenStyle::TextRole::Caption);
            ScreenStyle::applyText(title, ScreenStyle::TextRole::Caption, false, true);
            title->setText(item.title);
            texts->addWidget(title);
            QLabel *calendar = ScreenStyle::label(row, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
            calendar->setText(item.calendarTitle);
            texts->addWidget(calendar);
            line->addLayout(texts, 1);
            if (item.noteID) {
                auto *open = new QPushButton(language.t(u"notes.agenda.openNote"), row);
                open->setObjectName(QStringLiteral("notes.agenda.openNote.") + *item.noteID);
                // Copied for the closure, since `item` refers to the store's list, which a later
                // load may replace while the button still exists.
                const QString noteID = *item.noteID;
                connect(open, &QPushButton::clicked, this, [this, noteID] {
                    // The handler may be an empty function, and calling that would throw.
                    if (m_onOpenNote)
                        m_onOpenNote(noteID);
                });
                line->addWidget(open, 0, Qt::AlignTop);
            }
            m_rows->addWidget(row);
        }
    } else {
        // Reached when the store is idle with neither error nor items, which can also be the case
        // before the first load.
        QLabel *empty = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        empty->setObjectName(QStringLiteral("notes.agenda.empty"));
        empty->setText(language.t(u"notes.agenda.empty"));
        m_rows->addWidget(empty);
    }
}

} // namespace murmela

#include "moc_NotesAgendaView.cpp"
