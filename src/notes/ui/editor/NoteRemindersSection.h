#pragma once

#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "notes/records/NoteReminderRow.h"
#include "notes/records/ReminderDraft.h"
#include "notes/reminders/ReminderNLParser.h"

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class NotesDatabase;
class ReminderLocationCapture;
class ReminderRecurrenceView;

// What the reminders section reaches besides the note.
struct NoteRemindersServices
{
    // The shared notes database when none, once the application opened it.
    NotesDatabase *database = nullptr;
    // The current time.
    std::function<QDateTime()> now;
    // Stores and arms a new reminder (ReminderService::schedule when none).
    std::function<void(const QString &noteID, const QString &reminderID, const ReminderDraft &draft)> schedule;
    // Moves a reminder an hour on (NotesReminderSnooze when none).
    std::function<void(const QString &reminderID, const QString &text)> snooze;
    // The reminder environment's place capture when none.
    ReminderLocationCapture *placeCapture = nullptr;
    ReminderNLParser parser;
};

// The reminders of one note in the note editor: its rows with complete, snooze and delete, an
// entry whose typed time moves the date picker as it is read, the repetition, channel and place
// of the new reminder, and the push of the notes after an add, a completion or a delete when the
// notes live in the cloud and the account holds a token. Main thread.
class NoteRemindersSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteRemindersSection)

public:
    using Services = NoteRemindersServices;

    NoteRemindersSection(QString noteID, Services services = Services(), QWidget *parent = nullptr);
    ~NoteRemindersSection() override;

    // The note's rows as stored now.
    void reload();
    // Shows another note's reminders, as a new section would: the form folded and empty, the rows
    // read off the main thread.
    void showNote(const QString &noteID);
    // Schedules the entry as a new reminder, then resets it.
    void addManualReminder();
    // Pushes the notes when they are stored in the cloud and the user is signed in with a token.
    void pushNotesSyncIfNeeded();
    // A note in the trash: its reminders are shown, none is added, completed, snoozed or removed.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // The form of a new reminder, folded under its toggle until asked for.
    bool isFormShown() const;
    void setFormShown(bool shown);

    void setReminderText(const QString &text);
    void setReminderDate(const QDateTime &date);
    void toggleCompleted(const NoteReminderRow &row);
    void snoozeReminder(const NoteReminderRow &row);
    void deleteReminder(const NoteReminderRow &row);

    const QList<NoteReminderRow> &noteReminders() const { return m_rows; }
    const QString &newReminderText() const { return m_text; }
    const QDateTime &newReminderDate() const { return m_date; }
    const ReminderDraft &newReminderDraft() const { return m_draft; }
    // How many pushes this section started.
    int pushesStarted() const { return m_pushes; }

    // The default draft, due an hour after `now`.
    static ReminderDraft defaultDraft(const QDateTime &now);

private:
    void reloadOffThread();
    QCoro::Task<void> reloadAsync(NotesDatabase &db, std::uint64_t read);
    // A completion or a removal, written on the database's queue; the rows follow its answer.
    void writeThenShow(std::function<void(NotesDatabase &)> write);
    QCoro::Task<void> writeAsync(NotesDatabase &db, std::function<void(NotesDatabase &)> write, std::uint64_t read);
    NotesDatabase *database() const;
    QDateTime now() const;
    void onTextEdited(const QString &text);
    void onDateEdited(const QDateTime &date);
    void refreshRows();
    void refreshEntry();
    QWidget *makeRow(const NoteReminderRow &row);

    QString m_noteID;
    Services m_services;
    QList<NoteReminderRow> m_rows;
    // Counts the reads of the rows: only the newest one's answer is shown.
    std::uint64_t m_read = 0;
    QString m_text;
    QDateTime m_date;
    ReminderDraft m_draft;
    int m_pushes = 0;
    bool m_updating = false;
    bool m_readOnly = false;

    QLabel *m_empty = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLineEdit *m_entry = nullptr;
    QDateTimeEdit *m_picker = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_formToggle = nullptr;
    QWidget *m_form = nullptr;
    ReminderRecurrenceView *m_recurrence = nullptr;
};

} // namespace murmela
