#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "platform/CalendarEventSource.h"

namespace murmela {

class NotesDatabase;

// The events of one day from the desktop's calendar, each marked with the note it links to, and the
// day's busy time. A load records the link of every linked event whose note exists. Main thread.
class NotesAgendaStore final : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        // The event's identifier, or a fresh UUID when it has none.
        QString id;
        QString title;
        QDateTime startDate;
        QDateTime endDate;
        QString calendarTitle;
        std::optional<QString> noteID;

        bool operator==(const Item &) const = default;
    };

    struct BusyBlock
    {
        QDateTime startDate;
        QDateTime endDate;

        bool operator==(const BusyBlock &) const = default;
        // "<start>-<end>", each as seconds since 1970 in the shortest form with a decimal point.
        QString identity() const;
    };

    // What every new store reads from: the application installs the desktop's calendar; without
    // one, access is refused.
    using SourceFactory = std::function<std::unique_ptr<CalendarEventSource>()>;
    static void installSourceFactory(SourceFactory factory);

    struct Dependencies
    {
        // Made from the installed factory when none.
        std::unique_ptr<CalendarEventSource> source;
        // The shared notes database when none (and none is written when that is not open).
        NotesDatabase *database = nullptr;
        // The time stamped on link rows; the system's when none.
        std::function<QDateTime()> now;
    };

    explicit NotesAgendaStore(QObject *parent = nullptr);
    NotesAgendaStore(Dependencies dependencies, QObject *parent = nullptr);
    ~NotesAgendaStore() override;

    const QList<Item> &items() const { return m_items; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Loads the day of `date`. Only the newest of overlapping loads publishes; an older one that
    // ends later is dropped. Never throws.
    QCoro::Task<void> load(QDateTime date);
    // The day's items clipped to the day and merged where they overlap or touch, ascending.
    QList<BusyBlock> busyBlocks(const QDateTime &date) const;

    // The target id of the first note address in an event's notes.
    static std::optional<QString> linkedNoteID(const std::optional<QString> &notes);
    // The local day holding `date`: its start and the next day's start (23 or 25 hours on a day the
    // clocks change).
    static std::pair<QDateTime, QDateTime> dayWindow(const QDateTime &date);
    // The link row's id for an event identifier.
    static QString linkID(const QString &eventIdentifier);

Q_SIGNALS:
    // Any of items, isLoading, errorMessage changed.
    void changed();

private:
    void recordLink(const CalendarEvent &event, const Item &item, const QString &stamp);
    NotesDatabase *database() const;

    std::unique_ptr<CalendarEventSource> m_source;
    NotesDatabase *m_database = nullptr;
    std::function<QDateTime()> m_now;
    QList<Item> m_items;
    bool m_loading = false;
    std::optional<QString> m_errorMessage;
    quint64 m_generation = 0;
    // Loads still running hold this; the store going away empties it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
