/*
 * Shows the notes of one chosen day below a strip of days, jump buttons, a date picker and a box
 * of open tasks. The chosen day lives in NotesView: the controls only set it there, and its change
 * signal refreshes the strip, the box and the day. reloadDay() either picks the day from the notes
 * the store holds or reads it in pages through readDay(), and both ways end in showDay().
 * m_generation ties a read to the reload it belongs to, and m_alive tells a read that returns late
 * whether the widget still exists.
 */
#include "notes/ui/panels/NotesJournalList.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include "base/Coro.h"
#include "foundation/ui/PickedButton.h"
#include "notes/records/NotesCalendarStrip.h"
#include "notes/store/NotesDailyNote.h"
#include "notes/records/NotesDayGrouper.h"
#include "notes/store/NotesTagSmartFolderStore.h"
#include "notes/ui/panels/NotesListModel.h"
#include "notes/ui/panels/NotesNoteListView.h"
#include "notes/ui/panels/NotesPlainList.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

QLabel *journalCaption(const QString &text, QWidget *parent, qreal scale = 0.9, bool bold = false)
{
    auto *label = plainLabel(parent);
    // Note titles and task texts pass through here, and a label left to detect the format itself
    // could render them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

NotesJournalList::NotesJournalList(NotesView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_model(new NotesListModel(this))
{
    NotesStore &store = view.store();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Has to run before buildQuickJump(), which places the date picker created here.
    buildStrip(layout);
    buildQuickJump(layout);

    m_carryOver = new QFrame(this);
    m_carryOver->setObjectName(QStringLiteral("notes.journal.carryOver"));
    m_carryOver->setAutoFillBackground(true);
    auto *carry = new QVBoxLayout(m_carryOver);
    carry->setContentsMargins(10, 10, 10, 10);
    carry->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(journalCaption(notesUiText(u"notes.journal.carryOver"), m_carryOver, 0.9, true));
    header->addStretch();
    auto *confirm = new QPushButton(notesUiText(u"notes.journal.carryOverAdd"), m_carryOver);
    confirm->setObjectName(QStringLiteral("notes.journal.carryOver.confirm"));
    // The box is only a preview; the button adds nothing itself but opens the sheet.
    connect(confirm, &QPushButton::clicked, this, [this] { m_view.setShowSheet(NotesSheet::carryForward, true); });
    header->addWidget(confirm);
    carry->addLayout(header);
    m_carryOverLines = new QVBoxLayout;
    m_carryOverLines->setSpacing(6);
    carry->addLayout(m_carryOverLines);
    auto *carryMargin = new QVBoxLayout;
    carryMargin->setContentsMargins(12, 0, 12, 8);
    carryMargin->addWidget(m_carryOver);
    layout->addLayout(carryMargin);

    m_sectionTitle = journalCaption(QString(), this, 1.0, true);
    m_sectionTitle->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(m_sectionTitle);

    m_list = NotesPlainList::makeRows(view, *m_model, this);
    m_list->setObjectName(QStringLiteral("notes.journal.list"));
    layout->addWidget(m_list, 1);

    m_loadMore = new QPushButton(notesUiText(u"notes.loadMore"), this);
    m_loadMore->setObjectName(QStringLiteral("notes.journal.loadMore"));
    m_loadMore->setFlat(true);
    connect(m_loadMore, &QPushButton::clicked, this, &NotesJournalList::loadMoreOfDay);
    layout->addWidget(m_loadMore);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("notes.journal.empty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->addStretch();
    auto *emptyTitle = journalCaption(notesUiText(u"notes.journal.empty"), m_empty, 1.1, true);
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyHint = journalCaption(notesUiText(u"notes.journal.emptyHint"), m_empty);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setWordWrap(true);
    empty->addWidget(emptyTitle);
    empty->addWidget(emptyHint);
    empty->addStretch();
    // Has the same stretch as the list. showDay() shows one of the two at a time, and that one
    // fills the remaining height.
    layout->addWidget(m_empty, 1);

    // Followed even while hidden, unlike a change of the notes below, because showEvent() catches
    // up on the box and the day but not on the strip.
    connect(&view, &NotesView::selectedJournalDateChanged, this, [this] {
        refreshStrip();
        refreshCarryOver();
        reloadDay();
    });
    connect(&store, &NotesStore::notesChanged, this, [this] {
        // Hidden behind the list or the gallery, the journal catches up when it is shown: a page
        // of the list loaded or a note edited costs it nothing meanwhile.
        if (isHidden()) {
            m_stale = true;
            return;
        }
        refreshCarryOver();
        reloadDay();
    });
    connect(&store, &NotesStore::combineSelectionChanged, this,
        [this, &store] { m_model->setCombineSelection(store.combineSelection()); });
    connect(&store, &NotesStore::selectedNoteIDChanged, this,
        [this, &store] { m_list->showSelection(store.selectedNoteID()); });
    // The signals report only later changes, so the present state is taken over by hand.
    m_model->setCombineSelection(store.combineSelection());
    refreshStrip();
    refreshCarryOver();
    reloadDay();
}

void NotesJournalList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a pending change the pages read so far stay. A reload on every show would throw the
    // list back to its first page.
    if (!std::exchange(m_stale, false))
        return;
    refreshCarryOver();
    reloadDay();
}

// A read may still be waiting for the database. It holds its own reference to the flag and learns
// from it that the members are gone.
NotesJournalList::~NotesJournalList()
{
    *m_alive = false;
}

void NotesJournalList::buildStrip(QVBoxLayout *layout)
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("notes.journal.calendarStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    // The buttons are made once, for example 7 for a radius of 3, and keep their places.
    // refreshStrip() gives them new days, and a click works out the day of its cell from the date
    // chosen at that moment.
    for (int cell = 0; cell < 2 * kStripRadius + 1; ++cell) {
        auto *button = new QToolButton(strip);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setFixedSize(30, 36);
        const auto days = [this] {
            return NotesCalendarStrip::days(m_view.selectedJournalDate(), kStripRadius, QTimeZone::systemTimeZone());
        };
        onCheckedByUser(
            button, this,
            [this, cell, days] {
                const QList<QDateTime> shown = days();
                return cell < shown.size() && shown.at(cell).date() == m_view.selectedJournalDate().date();
            },
            [this, cell, days](bool checked) {
                // The chosen day stays chosen: unchecking it only checks it again.
                if (const QList<QDateTime> shown = days(); checked && cell < shown.size())
                    m_view.setSelectedJournalDate(shown.at(cell));
                else
                    refreshStrip();
            });
        m_strip.append(button);
        row->addWidget(button);
    }
    m_picker = new QDateEdit(this);
    m_picker->setCalendarPopup(true);
    m_picker->setLocale(notesUiLocale());
    m_picker->setDisplayFormat(notesShortDateFormat());
    m_picker->setAccessibleName(notesUiText(u"notes.journal.chooseDate"));
    connect(m_picker, &QDateEdit::dateChanged, this, [this](QDate date) {
        // The day already chosen is ignored; setting it again would replace its time of day with
        // the start of the day.
        if (date != m_view.selectedJournalDate().date())
            m_view.setSelectedJournalDate(date.startOfDay());
    });
    row->addStretch();
    layout->addWidget(strip);
}

void NotesJournalList::buildQuickJump(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 6);
    row->setSpacing(4);
    auto *today = new QPushButton(notesUiText(u"notes.today"), this);
    today->setObjectName(QStringLiteral("notes.journal.today"));
    connect(today, &QPushButton::clicked, this, [this] {
        // The date is set first, because the next line opens the note for the day the view then
        // holds. The button for yesterday only moves the day and opens no note.
        m_view.setSelectedJournalDate(QDateTime::currentDateTime());
        NotesDailyNoteService::openDetached(m_view.selectedJournalDate(), m_view.store(), m_view.database());
    });
    auto *yesterday = new QPushButton(notesUiText(u"notes.yesterday"), this);
    yesterday->setObjectName(QStringLiteral("notes.journal.yesterday"));
    connect(yesterday, &QPushButton::clicked, this,
        [this] { m_view.setSelectedJournalDate(QDateTime::currentDateTime().addDays(-1)); });
    // Small buttons, so that the picker beside them keeps room for the whole date.
    for (QPushButton *jump : {today, yesterday}) {
        QFont small = jump->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        jump->setFont(small);
        jump->setMaximumWidth(QFontMetrics(small).horizontalAdvance(jump->text()) + 20);
    }
    // Measured here because the locale and display format, which decide the width, were set in
    // buildStrip().
    m_picker->setMinimumWidth(m_picker->sizeHint().width());
    row->addWidget(today);
    row->addWidget(yesterday);
    row->addStretch();
    // The picker sits beside the jumps: the strip has no room left for it.
    row->addWidget(m_picker);
    layout->addLayout(row);
}

void NotesJournalList::refreshStrip()
{
    const QDateTime chosen = m_view.selectedJournalDate();
    const QList<QDateTime> days = NotesCalendarStrip::days(chosen, kStripRadius, QTimeZone::systemTimeZone());
    const QLocale locale = notesUiLocale();
    for (qsizetype cell = 0; cell < m_strip.size(); ++cell) {
        QToolButton *button = m_strip.at(cell);
        // Should there be fewer days than buttons, the spare ones are hidden; the show() below
        // brings them back once they have a day again.
        if (cell >= days.size()) {
            button->hide();
            continue;
        }
        const QDate day = days.at(cell).date();
        button->show();
        // Two letters of the day's name above its number: in English, Monday the 5th reads "Mo"
        // over "5".
        button->setText(locale.dayName(day.dayOfWeek(), QLocale::ShortFormat).left(2) + QLatin1Char('\n')
            + QString::number(day.day()));
        // The buttons are not exclusive among themselves, so the one chosen before is unchecked
        // here.
        button->setChecked(day == chosen.date());
        button->setAccessibleName(locale.toString(day, QLocale::LongFormat));
    }
    // Moving the picker from code must not come back through dateChanged as if the user had picked
    // a day.
    const QSignalBlocker block(m_picker);
    m_picker->setDate(chosen.date());
}

void NotesJournalList::refreshCarryOver()
{
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. The captions of the line go with the widget as its children.
    while (QLayoutItem *item = m_carryOverLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Works from the notes the store holds and not from m_dayNotes, so the box does not have to
    // wait for the day to be read.
    const QList<NotesJournalCarryOver::PreviewItem> items
        = NotesJournalCarryOver::openTasks(m_view.store().notes(), m_view.selectedJournalDate().date());
    for (const NotesJournalCarryOver::PreviewItem &item : items) {
        auto *line = new QWidget(m_carryOver);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(journalCaption(QStringLiteral("\u25CB"), line, 0.82));
        row->addWidget(journalCaption(item.text, line));
        if (!item.noteTitle.isEmpty())
            row->addWidget(journalCaption(item.noteTitle, line, 0.82));
        row->addStretch();
        m_carryOverLines->addWidget(line);
    }
    m_carryOver->setVisible(!items.isEmpty());
}

void NotesJournalList::reloadDay()
{
    const auto range = NotesCalendarStrip::dayRange(m_view.selectedJournalDate(), QTimeZone::systemTimeZone());
    m_query = m_view.store().dayQuery(range);
    // A position within the former day must not be used to page through the new one.
    m_cursor.reset();
    // Raised before the branch, so a read under way is dropped even if the new day needs no
    // database. Started as generation 5, it finds 6 on its return and gives up. It then leaves
    // m_loading alone too, which is why both branches set that flag themselves.
    const std::uint64_t generation = ++m_generation;
    if (!m_query) {
        // A tag smart folder's notes are all loaded: its day is picked from them.
        m_loading = false;
        m_dayNotes = NotesCalendarStrip::notes(
            m_view.store().notes(), m_view.selectedJournalDate(), QTimeZone::systemTimeZone());
        m_dayHasMore = false;
        showDay();
        return;
    }
    // The former rows stay on screen until the read ends and showDay() replaces them.
    m_loading = true;
    detach(readDay(generation, *m_query, false), QStringLiteral("journal day"));
}

void NotesJournalList::loadMoreOfDay()
{
    // Right after a reload m_dayHasMore can still speak of the former day. The empty cursor and
    // m_loading hold a click back until the first page is in, and m_loading also keeps a double
    // click from reading the same page twice.
    if (!m_query || !m_dayHasMore || !m_cursor || m_loading)
        return;
    NotesDatabase::NotesListQuery query = *m_query;
    query.after = m_cursor;
    m_loading = true;
    // Uses the current generation without raising it: a further page replaces nothing, but a later
    // reload must drop it like any other read.
    detach(readDay(m_generation, std::move(query), true), QStringLiteral("journal day page"));
}

// The arguments are taken by value because the coroutine outlives the call that started it; a
// reference to the caller's query could dangle after the first wait.
QCoro::Task<void> NotesJournalList::readDay(std::uint64_t generation, NotesDatabase::NotesListQuery query, bool append)
{
    // Copied into the coroutine before the wait, since m_alive itself cannot be read once the
    // widget is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<NotesDatabase::NotesListFetchResult> read = m_view.database().fetchNotesList(std::move(query));
    NotesDatabase::NotesListFetchResult result = co_await std::move(read);
    // The flag must be tested first: m_generation is a member and may be read only while the
    // widget lives.
    if (!*alive || generation != m_generation)
        co_return;
    m_loading = false;
    // The cursor comes from the page as read, before the day filter below, so the next page
    // continues where the database stopped. An empty page leaves it unchanged.
    if (!result.notes.isEmpty())
        m_cursor = NotesDatabase::PageCursor::after(result.notes.last());
    QList<NoteItem> notes = append ? m_dayNotes + result.notes : result.notes;
    // The joined list goes through the same filter as the notes picked in reloadDay(), so
    // showDay() need not know which way they came.
    m_dayNotes = NotesCalendarStrip::notes(notes, m_view.selectedJournalDate(), QTimeZone::systemTimeZone());
    m_dayHasMore = result.hasMore;
    showDay();
}

void NotesJournalList::showDay()
{
    // Only the first section is used below, which relies on m_dayNotes holding a single day. No
    // section at all means an empty day.
    const QList<NotesDayGrouper::Section> sections
        = NotesDayGrouper::sections(m_dayNotes, NotesDayGrouper::Calendar::current());
    const bool any = !sections.isEmpty();
    m_sectionTitle->setText(any ? sections.first().title : QString());
    m_sectionTitle->setVisible(any);
    m_list->setVisible(any);
    m_loadMore->setVisible(any && m_dayHasMore);
    m_empty->setVisible(!any);
    m_model->setNotes(any ? sections.first().notes : QList<NoteItem>());
    // The rows have just been replaced, so the mark of the open note is set again.
    m_list->showSelection(m_view.store().selectedNoteID());
    // Sent last, so a listener finds rows and selection in place; it comes for an empty day as
    // well.
    Q_EMIT dayLoaded();
}

} // namespace murmela

#include "moc_NotesJournalList.cpp"
