/*
 * Shows one day's agenda as a column of rows that is built anew each time the store signals a
 * change. The first show event makes m_loads start the load, and the store's changed signal then
 * leads to rebuild(). That draws one of four states: loading, an error with retry, empty, or busy
 * blocks followed by event buttons. Retry goes back through m_loads, so its outcome is drawn along
 * the same path.
 */
#include "notes/ui/panels/NotesCalendarSidebar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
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

NotesCalendarSidebar::NotesCalendarSidebar(
    const QDateTime &date, OpenNote onOpenNote, std::unique_ptr<NotesAgendaStore> store, QWidget *parent)
    : QWidget(parent)
    , m_loads(date, std::move(store))
    , m_onOpenNote(std::move(onOpenNote))
{
    setObjectName(QStringLiteral("notes.calendarSidebar"));
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *header = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary, true);
    header->setText(language.t(u"notes.calendarSidebar.title"));
    column->addWidget(header);
    QLabel *onboarding = ScreenStyle::label(this, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    onboarding->setObjectName(QStringLiteral("notes.calendarSidebar.onboarding"));
    onboarding->setWordWrap(true);
    onboarding->setText(language.t(u"notes.calendarSidebar.onboarding"));
    onboarding->setContentsMargins(0, 0, 0, 4);
    column->addWidget(onboarding);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    column->addLayout(m_rows);
    connect(&m_loads.store(), &NotesAgendaStore::changed, this, &NotesCalendarSidebar::rebuild);
    // A store handed in by the caller may already hold a state, so it is drawn now and not only at
    // the next signal.
    rebuild();
}

NotesCalendarSidebar::~NotesCalendarSidebar() = default;

void NotesCalendarSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears; shown() ignores all but the first.
    m_loads.shown();
}

QWidget *NotesCalendarSidebar::busyRow(const QDateTime &start, const QDateTime &end)
{
    // All parts are children of the row, so they go away together with it.
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("notes.calendarSidebar.busy"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *bar = new QFrame(row);
    bar->setFixedWidth(4);
    bar->setStyleSheet(QStringLiteral("background-color: rgba(255, 149, 0, 128); border-radius: 2px;"));
    line->addWidget(bar);
    line->addWidget(NotesCalendarRows::timeLabel(row, start, ScreenStyle::TextRole::Caption2));
    QLabel *dash = ScreenStyle::label(row, ScreenStyle::TextRole::Caption2);
    dash->setText(QStringLiteral("\u2013"));
    line->addWidget(dash);
    line->addWidget(NotesCalendarRows::timeLabel(row, end, ScreenStyle::TextRole::Caption2));
    line->addStretch(1);
    QLabel *busy = ScreenStyle::label(row, ScreenStyle::TextRole::Caption2, ScreenStyle::Tone::Secondary);
    busy->setText(notesUiText(u"notes.calendarSidebar.busy"));
    line->addWidget(busy);
    return row;
}

void NotesCalendarSidebar::rebuild()
{
    // If the store signals as soon as a reload starts, this runs inside the retry row's own
    // callback, where destroying that row at once would pull it from under its handler.
    clearLayoutLater(m_rows);
    const AppLanguageStore &language = AppLanguageStore::shared();
    // Tested first, so a reload shows the progress bar even if the store still holds an earlier
    // error or earlier items.
    if (m_loads.store().isLoading()) {
        m_rows->addWidget(NotesCalendarRows::progress(this, language.t(u"notes.agenda.loading")));
        return;
    }
    if (const auto &message = m_loads.store().errorMessage()) {
        m_rows->addWidget(new ErrorRetryView(
            *message, [this] { m_loads.reload(); }, this));
        return;
    }
    // Busy rows are added only below this return, so a day without items shows nothing but this
    // text.
    if (m_loads.store().items().isEmpty()) {
        QLabel *empty = ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        empty->setObjectName(QStringLiteral("notes.agenda.empty"));
        empty->setText(language.t(u"notes.agenda.empty"));
        m_rows->addWidget(empty);
        return;
    }
    for (const NotesAgendaStore::BusyBlock &block : m_loads.store().busyBlocks(m_loads.date()))
        m_rows->addWidget(busyRow(block.startDate, block.endDate));
    for (const NotesAgendaStore::Item &item : m_loads.store().items()) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setObjectName(QStringLiteral("notes.calendarSidebar.event"));
        // A linked event can be found by its note: for the ID "n1" the name ends in ".event.n1".
        if (item.noteID)
            button->setObjectName(button->objectName() + QLatin1Char('.') + *item.noteID);
        auto *pair = new QVBoxLayout(button);
        pair->setContentsMargins(2, 2, 2, 2);
        pair->setSpacing(2);
        QLabel *title = ScreenStyle::label(button, ScreenStyle::TextRole::Caption);
        // The font must be set before the next line, which measures the title with it to cut it at
        // 220 pixels. The accessible name further down keeps the whole title.
        ScreenStyle::applyText(title, ScreenStyle::TextRole::Caption, false, true);
        title->setText(title->fontMetrics().elidedText(item.title, Qt::ElideRight, 220));
        // The labels cover the button, so they let the mouse through for the press to land on it.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        pair->addWidget(title);
        QLabel *time = NotesCalendarRows::timeLabel(button, item.startDate, ScreenStyle::TextRole::Caption2);
        time->setAttribute(Qt::WA_TransparentForMouseEvents);
        pair->addWidget(time);
        // A push button takes its size hint from its own text and icon, both empty here, and not
        // from a layout inside it. Without this minimum the two labels would be squeezed.
        button->setMinimumHeight(pair->sizeHint().height());
        button->setAccessibleName(item.title);
        // Copied, because the click comes long after the loop and the store's items may have been
        // replaced by then. An event without a note keeps its button, but a click on it does
        // nothing.
        const std::optional<QString> noteID = item.noteID;
        connect(button, &QPushButton::clicked, this, [this, noteID] {
            if (noteID && m_onOpenNote)
                m_onOpenNote(*noteID);
        });
        m_rows->addWidget(button);
    }
}

} // namespace murmela

#include "moc_NotesCalendarSidebar.cpp"
