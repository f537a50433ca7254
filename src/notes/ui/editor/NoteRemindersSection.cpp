/*
 * Lists a note's reminders as rows and offers a folding form for a new one. The form's state lives
 * in m_text, m_date and m_draft, and one refresh step brings the widgets in line with it. After a
 * change the rows are read back from the database instead of being patched in place. Reads and
 * writes that run off the thread carry a number from m_read, so a slow one cannot draw over a
 * newer state. Read-only mode folds the form away and turns the row actions into no-ops. Adding,
 * completing and deleting also try to start a sync pass that nobody waits for.
 */
#include "notes/store/NotesCommandChannel.h"
#include "foundation/ui/PickedButton.h"
#include "notes/ui/editor/NoteRemindersSection.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/NotesUiText.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/NotesReminderSnooze.h"
#include "notes/database/NotesSyncRunner.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderService.h"
#include "notes/ui/NotesSession.h"
#include "notes/ui/NotesSymbolIcon.h"
#include "storage/MurmelaSQLiteGate.h"
#include "notes/ui/editor/ReminderRecurrenceView.h"
#include "foundation/ui/PlainLabel.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

const QString kRemindersNotesDidChange = QStringLiteral("murmela.notesDidChange");
const QString kRemindersFindReplace = QLatin1String(NotesCommandChannel::kFindReplace);

// The push's outcome is the sync's own to report; a failure here only ends the task.
QCoro::Task<void> pushNotes(std::shared_ptr<NotesSyncRunner> runner, QString baseURL)
{
    // Refreshed first: an expired token is never sent.
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    if (!token)
        co_return;
    try {
        // The runner came in as a shared pointer by value, so this coroutine keeps it alive until
        // the pass is over, whatever becomes of the environment it was taken from.
        QCoro::Task<void> pass = runner->syncNotes(std::move(baseURL), *token);
        co_await std::move(pass);
    } catch (const std::exception &) {
    }
}

} // namespace

ReminderDraft NoteRemindersSection::defaultDraft(const QDateTime &now)
{
    ReminderDraft draft;
    // One hour ahead: a form opened at 14:20 proposes 15:20.
    draft.date = now.addSecs(3600);
    return draft;
}

NoteRemindersSection::NoteRemindersSection(QString noteID, Services services, QWidget *parent)
    : QWidget(parent)
    , m_noteID(std::move(noteID))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.reminders"));
    // The gaps in the services are filled before anything else, because now() calls through this
    // function without a check and is asked for the time a few lines below.
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTime(); };
    if (!m_services.schedule)
        m_services.schedule = &ReminderService::schedule;
    if (!m_services.snooze)
        m_services.snooze = &NotesReminderSnooze::snoozeOneHour;
    if (!m_services.placeCapture)
        m_services.placeCapture = ReminderEnvironment::current().placeCapture;
    // m_date is the time the picker shows, and m_draft carries a time of its own. Both start from
    // the same rule and have to be changed together.
    m_date = now().addSecs(3600);
    m_draft = defaultDraft(now());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *header = plainLabel(notesUiText(u"notes.reminders"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    m_empty = plainLabel(notesUiText(u"notes.noReminders"), this);
    m_empty->setObjectName(QStringLiteral("notes.reminders.empty"));
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_empty);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(4);
    layout->addLayout(m_rowsLayout);

    // The form of a new reminder stays folded until asked for: the note's body keeps the room.
    m_formToggle = new QToolButton(this);
    m_formToggle->setObjectName(QStringLiteral("notes.reminders.formToggle"));
    m_formToggle->setText(notesUiText(u"notes.reminders.newReminder"));
    m_formToggle->setCheckable(true);
    m_formToggle->setAutoRaise(true);
    m_formToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_formToggle->setArrowType(Qt::RightArrow);
    connect(m_formToggle, &QToolButton::toggled, this, &NoteRemindersSection::setFormShown);
    layout->addWidget(m_formToggle, 0, Qt::AlignLeft);
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("notes.reminders.form"));
    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(6);
    m_form->hide();

    auto *entry = new QHBoxLayout;
    m_entry = new QLineEdit(m_form);
    m_entry->setObjectName(QStringLiteral("notes.reminders.entry"));
    m_entry->setPlaceholderText(notesUiText(u"notes.reminderNLPlaceholder"));
    // Every change of the text, typed or set through accessibility.
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString &text) {
        // refreshEntry() writes m_text into the entry, which sends this signal again with the very
        // same text. The comparison ends that round trip.
        if (text != m_text)
            onTextEdited(text);
    });
    m_picker = new QDateTimeEdit(m_form);
    m_picker->setObjectName(QStringLiteral("notes.reminders.date"));
    m_picker->setAccessibleName(notesUiText(u"notes.reminderAt"));
    m_picker->setCalendarPopup(true);
    m_picker->setLocale(notesUiLocale());
    m_picker->setDisplayFormat(notesShortDateFormat() + QStringLiteral(" HH:mm"));
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, &NoteRemindersSection::onDateEdited);
    m_add = new QPushButton(notesUiText(u"notes.addReminder"), m_form);
    m_add->setObjectName(QStringLiteral("notes.reminders.add"));
    // In a dialog an auto-default button answers the Return key. The entry's returnPressed already
    // adds the reminder, so one key press could otherwise count twice.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &NoteRemindersSection::addManualReminder);
    connect(m_entry, &QLineEdit::returnPressed, this, &NoteRemindersSection::addManualReminder);
    entry->addWidget(m_entry, 1);
    entry->addWidget(m_picker);
    entry->addWidget(m_add);
    formLayout->addLayout(entry);

    // The draft is handed over once, here. Later m_draft is given new values and followed by
    // refresh() or restart(), which take no draft.
    m_recurrence = new ReminderRecurrenceView(m_draft, m_services.placeCapture, m_form);
    formLayout->addWidget(m_recurrence);
    layout->addWidget(m_form);

    NotificationCenter &center = NotificationCenter::shared();
    // Any note's change: a reminder may have been written from elsewhere.
    center.observe(kRemindersNotesDidChange, this, [this](const QVariantMap &) { reload(); });
    center.observe(kRemindersFindReplace, this, [this](const QVariantMap &userInfo) {
        // The object tells which field is meant; other values are left to others. In read-only
        // mode there is no form to open.
        if (userInfo.value(QStringLiteral("object")).toString() == u"reminder" && !m_readOnly) {
            m_text.clear();
            refreshEntry();
            // Unfolded before the focus is set, since the entry sits inside the form.
            setFormShown(true);
            m_entry->setFocus(Qt::OtherFocusReason);
        }
    });
    refreshEntry();
    // The first rows are read on this thread, so they are in place when the constructor returns.
    reload();
}

NoteRemindersSection::~NoteRemindersSection() = default;

NotesDatabase *NoteRemindersSection::database() const
{
    // Never opened from here: without the application's store there are no rows to show.
    if (m_services.database)
        return m_services.database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

QDateTime NoteRemindersSection::now() const
{
    return m_services.now();
}

void NoteRemindersSection::reload()
{
    // Makes a read or write still under way out of date: the rows fetched below are newer than
    // what it started from.
    ++m_read;
    NotesDatabase *db = database();
    m_rows = db ? db->reminders(m_noteID) : QList<NoteReminderRow> {};
    refreshRows();
}

void NoteRemindersSection::reloadOffThread()
{
    const std::uint64_t read = ++m_read;
    // The note before's rows go at once: none of them belongs to this note.
    if (!m_rows.isEmpty()) {
        m_rows.clear();
        refreshRows();
    }
    // With no database the rows stay as empty as they were just left.
    if (NotesDatabase *db = database())
        detach(reloadAsync(*db, read), QStringLiteral("note reminders"));
}

QCoro::Task<void> NoteRemindersSection::reloadAsync(NotesDatabase &db, std::uint64_t read)
{
    QPointer<NoteRemindersSection> self(this);
    // The id is copied because showNote() may change m_noteID while the read runs.
    auto reading = MurmelaSQLiteGate::awaitSync([&db, id = m_noteID] { return db.reminders(id); });
    QList<NoteReminderRow> rows = co_await std::move(reading);
    // A read since (another note, a write of this section) decides instead.
    if (!self || read != m_read || rows == m_rows)
        co_return;
    m_rows = std::move(rows);
    refreshRows();
}

void NoteRemindersSection::showNote(const QString &noteID)
{
    // Set before reloadOffThread(), which copies it for the read. The rest of the method drops a
    // half-typed reminder, so that it does not end up on the next note.
    m_noteID = noteID;
    m_text.clear();
    m_date = now().addSecs(3600);
    m_draft = defaultDraft(now());
    m_recurrence->restart();
    setFormShown(false);
    refreshEntry();
    reloadOffThread();
}

void NoteRemindersSection::setReminderText(const QString &text)
{
    m_entry->setText(text);
    // setText() leads to onTextEdited() by itself when the text differs, but sends nothing for
    // equal text. This call makes sure the words are parsed against the present time in that case
    // too.
    onTextEdited(text);
}

void NoteRemindersSection::setReminderDate(const QDateTime &date)
{
    m_picker->setDateTime(date);
    // An equal date sends no signal from the picker, so the state is set here directly as well.
    onDateEdited(date);
}

void NoteRemindersSection::onTextEdited(const QString &text)
{
    m_text = text;
    if (const std::optional<ReminderDraft> parsed = m_services.parser.parse(text, now())) {
        // The picker jumps to the time that was read; removing the words later leaves it there.
        m_date = parsed->date;
        m_draft.text = parsed->text;
        m_draft.date = parsed->date;
    } else {
        // No time in the words: the whole text becomes the reminder's, and the date last picked or
        // parsed stays. In a fresh form at 14:20 that is 15:20.
        m_draft.text = text;
        m_draft.date = m_date;
    }
    refreshEntry();
}

void NoteRemindersSection::onDateEdited(const QDateTime &date)
{
    // refreshEntry() moves the picker itself. Without this check its signal would be taken for a
    // choice made by the user.
    if (m_updating)
        return;
    m_date = date;
    m_draft.date = date;
}

void NoteRemindersSection::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    // Set before the calls below: setFormShown() and makeRow() both read it.
    m_readOnly = readOnly;
    if (readOnly)
        setFormShown(false);
    m_formToggle->setVisible(!readOnly);
    refreshRows();
}

bool NoteRemindersSection::isFormShown() const
{
    // isVisible() would also be false while the window around the form is not shown; isHidden()
    // tells about the form's own state.
    return !m_form->isHidden();
}

void NoteRemindersSection::setFormShown(bool shown)
{
    // A request to unfold in read-only mode turns into folding, and the toggle is set back to
    // unchecked with it.
    shown = shown && !m_readOnly;
    m_form->setVisible(shown);
    // The toggle's signal is connected to this very method, so setting its state without the
    // blocker would call it again.
    const QSignalBlocker quiet(m_formToggle);
    m_formToggle->setChecked(shown);
    m_formToggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
}

void NoteRemindersSection::addManualReminder()
{
    if (m_readOnly)
        return;
    // A copy, in which text and date are replaced below; the draft's other settings go to the
    // scheduler as they are.
    ReminderDraft draft = m_draft;
    const QString trimmed = m_text.trimmed();
    // Parsed again at the moment of adding, since words relative to the present may mean another
    // time than when they were typed. A time found in the words is used; m_date counts when there
    // is none.
    if (const std::optional<ReminderDraft> parsed = m_services.parser.parse(trimmed, now())) {
        draft.text = parsed->text;
        draft.date = parsed->date;
    } else {
        // Return in the entry reaches this method even while the add button is disabled, so empty
        // text has to be stopped here too.
        if (trimmed.isEmpty())
            return;
        draft.text = trimmed;
        draft.date = m_date;
    }
    m_services.schedule(m_noteID, QUuid::createUuid().toString(QUuid::WithoutBraces), draft);
    m_text.clear();
    m_date = now().addSecs(3600);
    // The draft is replaced before the recurrence view is refreshed, or the view would still find
    // the settings of the reminder just added.
    m_draft = defaultDraft(now());
    m_recurrence->refresh();
    refreshEntry();
    reload();
    pushNotesSyncIfNeeded();
}

void NoteRemindersSection::pushNotesSyncIfNeeded()
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    // Each function of the environment is tested for being set before it is called; a missing one
    // counts as a no.
    if (!environment.notesInCloud || !environment.notesInCloud())
        return;
    if (!environment.isLoggedIn || !environment.isLoggedIn())
        return;
    if (!notesStoredToken() || !environment.syncRunner)
        return;
    // Counts the passes started, whatever their outcome.
    ++m_pushes;
    detach(pushNotes(environment.syncRunner, notesApiBase()), QStringLiteral("notes push after a reminder"));
}

void NoteRemindersSection::toggleCompleted(const NoteReminderRow &row)
{
    if (m_readOnly)
        return;
    // The new state is the opposite of the row as it was drawn: one with a completion time is
    // opened again, one without is completed. The id and the state are copied, so the write does
    // not depend on the row still existing.
    writeThenShow([id = row.id, completed = !row.completedAt.has_value()](
                      NotesDatabase &db) { db.setReminderCompleted(id, completed); });
}

void NoteRemindersSection::snoozeReminder(const NoteReminderRow &row)
{
    if (m_readOnly)
        return;
    m_services.snooze(row.id, row.text);
    // This change does not go through writeThenShow(), so the rows are read back here.
    reload();
}

void NoteRemindersSection::deleteReminder(const NoteReminderRow &row)
{
    if (m_readOnly)
        return;
    writeThenShow([id = row.id](NotesDatabase &db) { db.deleteReminder(id); });
}

void NoteRemindersSection::writeThenShow(std::function<void(NotesDatabase &)> write)
{
    NotesDatabase *db = database();
    // There is nothing to write to: `write` is dropped, and reload() leaves an empty list.
    if (!db) {
        reload();
        pushNotesSyncIfNeeded();
        return;
    }
    // The number is raised before the write starts. A read begun earlier, which may still hold the
    // old row, is thereby out of date and cannot bring it back.
    detach(writeAsync(*db, std::move(write), ++m_read), QStringLiteral("note reminder change"));
}

QCoro::Task<void> NoteRemindersSection::writeAsync(
    NotesDatabase &db, std::function<void(NotesDatabase &)> write, std::uint64_t read)
{
    // The section may be destroyed while the write runs, so this is checked before a member is
    // used again. The write itself is done by then.
    QPointer<NoteRemindersSection> self(this);
    // Written and read back in one turn of the queue: the rows shown are the ones stored.
    auto writing = MurmelaSQLiteGate::awaitSync([&db, write = std::move(write), id = m_noteID] {
        write(db);
        return db.reminders(id);
    });
    QList<NoteReminderRow> rows = co_await std::move(writing);
    if (!self)
        co_return;
    // Comes before the test of the number: the change is stored and should be synced even when its
    // rows are no longer the ones to show.
    pushNotesSyncIfNeeded();
    // A read since (another note, a later write) decides instead.
    if (read != m_read || rows == m_rows)
        co_return;
    m_rows = std::move(rows);
    refreshRows();
}

void NoteRemindersSection::refreshEntry()
{
    m_updating = true;
    // setText() moves the cursor to the end. While the user types in the middle of a word the
    // texts are equal, and skipping the call leaves the cursor where it is.
    if (m_entry->text() != m_text)
        m_entry->setText(m_text);
    m_picker->setDateTime(m_date);
    m_updating = false;
    // Text made of blanks counts as empty, as it does in addManualReminder().
    m_add->setEnabled(!m_text.trimmed().isEmpty());
}

void NoteRemindersSection::refreshRows()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once, because the old row lives on until the event loop deletes it and
            // would otherwise stay on screen among the new ones.
            widget->hide();
            // Later: the row's own button may be what led here.
            widget->deleteLater();
        }
        // takeAt() hands the item to the caller. Deleting it frees the layout's entry and not the
        // widget, which is dealt with above.
        delete item;
    }
    m_empty->setVisible(m_rows.isEmpty());
    for (const NoteReminderRow &row : std::as_const(m_rows))
        m_rowsLayout->addWidget(makeRow(row));
}

QWidget *NoteRemindersSection::makeRow(const NoteReminderRow &row)
{
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("notes.reminders.row"));
    // Without this the frame would not paint the Window colour set below, a faint tint of 8
    // percent.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    QColor fill = palette.color(QPalette::PlaceholderText);
    fill.setAlphaF(0.08);
    palette.setColor(QPalette::Window, fill);
    box->setPalette(palette);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    const bool completed = row.completedAt.has_value();
    auto *check = new QToolButton(box);
    check->setObjectName(QStringLiteral("notes.reminders.complete"));
    check->setAutoRaise(true);
    check->setCheckable(true);
    check->setChecked(completed);
    check->setIcon(NotesSymbolIcon::themed(
        completed ? QStringLiteral("checkbox-checked-symbolic") : QStringLiteral("checkbox-symbolic")));
    check->setText(completed ? QStringLiteral("✓") : QStringLiteral("○"));
    // A theme without the checkbox icons falls back to the signs set as text.
    check->setToolButtonStyle(check->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // Disabled but not hidden in read-only mode, unlike the other two buttons: it still shows
    // whether the reminder is done.
    check->setEnabled(!m_readOnly);
    // The row is captured by value here and in the buttons below, since m_rows can be replaced
    // while this widget is still waiting to be deleted.
    onCheckedByUser(
        check, this, [completed] { return completed; }, [this, row](bool) { toggleCompleted(row); });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *text = plainLabel(box);
    text->setObjectName(QStringLiteral("notes.reminders.text"));
    // Keeps reminder text that looks like markup from being drawn as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(row.text);
    QFont font = text->font();
    font.setStrikeOut(completed);
    text->setFont(font);
    texts->addWidget(text);
    // The due line only for the form the scheduler writes: date and time with a zone.
    const QDateTime due = QDateTime::fromString(row.remindAt, Qt::ISODate);
    static const QRegularExpression plainForm(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    // Both tests are needed. A time ending in Z or +02:00 gets the line; a bare date or a time
    // without a zone gets none, although Qt can read it.
    if (due.isValid() && plainForm.match(row.remindAt).hasMatch()) {
        // Shown in the zone of the machine: 09:00 stored with Z reads as 11:00 at two hours ahead
        // of UTC.
        auto *when = plainLabel(notesUiLocale().toString(due.toLocalTime(), QLocale::ShortFormat), box);
        when->setObjectName(QStringLiteral("notes.reminders.due"));
        when->setForegroundRole(QPalette::PlaceholderText);
        QFont small = when->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        when->setFont(small);
        texts->addWidget(when);
    }
    auto *snooze = new QPushButton(notesUiText(u"notes.reminderSnooze"), box);
    snooze->setObjectName(QStringLiteral("notes.reminders.snooze"));
    snooze->setAutoDefault(false);
    connect(snooze, &QPushButton::clicked, this, [this, row] { snoozeReminder(row); });
    auto *remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("notes.reminders.delete"));
    remove->setAutoRaise(true);
    remove->setIcon(themedIcon(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)));
    remove->setToolTip(notesUiText(u"notes.reminders.delete"));
    connect(remove, &QToolButton::clicked, this, [this, row] { deleteReminder(row); });
    // In the trash the rows are shown as they are, with nothing to press.
    snooze->setVisible(!m_readOnly);
    remove->setVisible(!m_readOnly);
    // Aligned to the top, so that the buttons stay beside the first line when a long text wraps.
    layout->addWidget(check, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addWidget(snooze, 0, Qt::AlignTop);
    layout->addWidget(remove, 0, Qt::AlignTop);
    return box;
}

} // namespace murmela

#include "moc_NoteRemindersSection.cpp"
