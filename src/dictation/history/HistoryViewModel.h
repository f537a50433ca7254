#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "storage/HistoryEntry.h"
#include "dictation/history/HistoryMindHandover.h"

namespace murmela {

class LocalDatabase;
class NotesWriter;

// Rows of the history list are the same row when their ids are.
inline bool operator==(const HistoryEntry &a, const HistoryEntry &b)
{
    return a.id == b.id;
}
inline size_t qHash(const HistoryEntry &entry, size_t seed = 0)
{
    return ::qHash(entry.id, seed);
}

// The state of the history screen: the newest rows, the notebook picker of a Mind hand-over and
// the status line. Main thread only; Mind calls run as tasks whose outcome lands here later.
class HistoryViewModel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRowLimit = 30;

    // `mind` is the application's Mind access; nullptr means there is none (signed out).
    HistoryViewModel(LocalDatabase &database, NotesWriter &notes, HistoryMindHandover *mind, QObject *parent = nullptr);
    // Over the process-wide database, notes writer and Mind hand-over.
    explicit HistoryViewModel(QObject *parent = nullptr);

    const QList<HistoryEntry> &entries() const { return m_entries; }
    const QList<HistoryNotebook> &mindNotebooks() const { return m_mindNotebooks; }
    const std::optional<HistoryEntry> &mindPickerEntry() const { return m_mindPickerEntry; }
    bool mindBusy() const { return m_mindBusy; }
    const std::optional<QString> &mindMessage() const { return m_mindMessage; }
    // The outcome of the last save as a note.
    const std::optional<QString> &noteMessage() const { return m_noteMessage; }

    void reload();
    // Deletes the rows at `positions` of the list as it stands, then reloads.
    void deleteAt(QList<int> positions);
    // Puts the row's polished text (never the raw text) on the clipboard.
    void copy(const HistoryEntry &entry);
    // Saves the row in the notes Inbox and says, once the notes store has answered, whether a
    // note was made.
    void saveAsNote(const HistoryEntry &entry);
    // Opens the picker for `entry` and loads the notebooks in the background.
    void beginSendToMind(const HistoryEntry &entry);
    // Closes the picker from its cancel button, forgetting the loaded notebooks.
    void cancelPicker();
    // Closes the picker any other way.
    void dismissPicker();

    QCoro::Task<void> loadMindNotebooks();
    QCoro::Task<void> sendToMind(QString notebookID);
    QCoro::Task<void> sendAsHighlight(QString notebookID);

Q_SIGNALS:
    void entriesChanged();
    void mindNotebooksChanged();
    void mindPickerChanged();
    void mindBusyChanged(bool busy);
    void messagesChanged();

private:
    QCoro::Task<void> saveNote(QString note);
    void setMindMessage(std::optional<QString> message);
    void setBusy(bool busy);
    void setPickerEntry(std::optional<HistoryEntry> entry);

    LocalDatabase &m_database;
    NotesWriter &m_notes;
    HistoryMindHandover *m_mind;
    QList<HistoryEntry> m_entries;
    QList<HistoryNotebook> m_mindNotebooks;
    std::optional<HistoryEntry> m_mindPickerEntry;
    bool m_mindBusy = false;
    std::optional<QString> m_mindMessage;
    std::optional<QString> m_noteMessage;
};

} // namespace murmela
