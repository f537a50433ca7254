#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "notes/records/NoteItem.h"
#include "notes/services/NotesEventKitWriter.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace murmela {

// What the event sheet writes with; each empty function stands for the calendar writer's own.
struct NotesEventCreateWriter
{
    std::function<QCoro::Task<QList<SystemCalendarInfo>>()> writableCalendars;
    std::function<QCoro::Task<QString>(NotesEventCreateDraft)> createConfirmed;
    // The sheet's clock, for the default start.
    std::function<QDateTime()> now;
};

// The sheet that turns a note into a calendar event: title, start, duration and calendar, one
// confirm. It closes only through onDismiss; a failure stays on show with what the user entered.
// Main thread.
class NotesEventCreateSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesEventCreateSheet)

public:
    using Writer = NotesEventCreateWriter;

    static constexpr int kMinimumMinutes = 15;
    static constexpr int kMaximumMinutes = 480;
    static constexpr int kStepMinutes = 15;

    NotesEventCreateSheet(const NoteItem &note, QString selectionSnippet,
        std::function<void(const QString &eventID)> onCreated, std::function<void()> onDismiss, Writer writer = {},
        QWidget *parent = nullptr);
    ~NotesEventCreateSheet() override;

    // The note's title, or the first 80 characters of the snippet when the title is empty.
    static QString prefilledTitle(const NoteItem &note, const QString &selectionSnippet);

    // Makes the event from the current state; the outcome goes to the callbacks or the error line.
    QCoro::Task<void> confirm();
    // The request confirm() would hand the writer now.
    NotesEventCreateDraft draft() const;

    bool isBusy() const { return m_busy; }
    bool canConfirm() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QList<SystemCalendarInfo> &calendars() const { return m_calendars; }
    const std::optional<QString> &selectedCalendarID() const { return m_selectedCalendarID; }
    // Done once the calendars of the latest showing arrived.
    bool calendarsLoaded() const { return m_calendarsLoaded; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    QCoro::Task<void> loadCalendars();
    void onCalendarChosen(int index);
    void pressConfirm();
    void refreshDuration();
    void refresh();

    NoteItem m_note;
    QString m_snippet;
    std::function<void(const QString &)> m_onCreated;
    std::function<void()> m_onDismiss;
    Writer m_writer;
    QList<SystemCalendarInfo> m_calendars;
    std::optional<QString> m_selectedCalendarID;
    std::optional<QString> m_errorMessage;
    bool m_busy = false;
    bool m_calendarsLoaded = false;
    int m_loads = 0;

    QLineEdit *m_title = nullptr;
    QDateTimeEdit *m_start = nullptr;
    QLabel *m_durationLabel = nullptr;
    QSpinBox *m_duration = nullptr;
    QLabel *m_calendarLabel = nullptr;
    QComboBox *m_calendar = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace murmela
