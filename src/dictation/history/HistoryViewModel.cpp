/*
 * Holds the history list, the user messages and the state of a hand-over to Mind, and does the
 * work behind the screen's actions. Deletions and new notes are announced through the
 * NotificationCenter, and a history change announced there reloads the list. A hand-over starts
 * with beginSendToMind, which sets the picker entry and loads the notebooks; sendToMind or
 * sendAsHighlight then acts on that entry, one at a time. The coroutines run detached, so each
 * checks through a QPointer that the model still exists before touching it after a wait.
 */
#include "dictation/history/HistoryViewModel.h"

#include <algorithm>
#include <exception>

#include <QClipboard>
#include <QGuiApplication>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "dictation/history/NotesWriter.h"

namespace murmela {

namespace {

const QString kHistoryDidChange = QStringLiteral("murmela.historyDidChange");
const QString kNotesDidChange = QStringLiteral("murmela.notesDidChange");

QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The polished text trimmed, or the raw text as it is when nothing polished is left.
QString handoverText(const HistoryEntry &entry)
{
    const QString polished = entry.polishedText.trimmed();
    return polished.isEmpty() ? entry.rawText : polished;
}

} // namespace

HistoryViewModel::HistoryViewModel(
    LocalDatabase &database, NotesWriter &notes, HistoryMindHandover *mind, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_notes(notes)
    , m_mind(mind)
{
    // Deletions made by deleteAt are posted under the same name and so come back here as well.
    NotificationCenter::shared().observe(kHistoryDidChange, this, [this](const QVariantMap &) { reload(); });
}

HistoryViewModel::HistoryViewModel(QObject *parent)
    : HistoryViewModel(LocalDatabase::shared(), NotesWriter::installed(), HistoryMindHandover::installed(), parent)
{
}

void HistoryViewModel::reload()
{
    m_entries = m_database.recentHistory(kRowLimit);
    Q_EMIT entriesChanged();
}

void HistoryViewModel::deleteAt(QList<int> positions)
{
    // Sorted because std::unique removes only neighbouring duplicates: 3, 1, 3 becomes 1, 3, and
    // no row is deleted twice.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // The rows as the list showed them when the call began; reloads in between do not shift them.
    QList<qint64> ids;
    for (int position : positions) {
        if (position >= 0 && position < m_entries.size())
            ids.append(m_entries.at(position).id);
    }
    for (qint64 id : ids) {
        if (m_database.deleteHistory(id))
            NotificationCenter::shared().post(kHistoryDidChange);
    }
    // Runs even when nothing was deleted, so rows that were already gone from the database leave
    // the list.
    reload();
}

void HistoryViewModel::copy(const HistoryEntry &entry)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The polished text as it is, without the fall back to the raw text that handoverText gives
    // notes and highlights.
    clipboard->setText(entry.polishedText);
}

void HistoryViewModel::saveAsNote(const HistoryEntry &entry)
{
    const QString note = handoverText(entry);
    // handoverText returns the raw text untrimmed, so it may still be nothing but spaces.
    if (note.trimmed().isEmpty())
        return;
    detach(saveNote(note), QStringLiteral("history entry saved as a note"));
}

QCoro::Task<void> HistoryViewModel::saveNote(QString note)
{
    QPointer<HistoryViewModel> self(this);
    auto saving = m_notes.appendVoiceCapture(note, NotesWriter::kInboxFolderID);
    const NotesWriter::Capture created = co_await std::move(saving);
    // Only a note that exists is announced, and the user learns whether one was made. One kept
    // for later is told so: told not saved, the user would save it again and get it twice.
    if (created.id)
        NotificationCenter::shared().post(kNotesDidChange);
    // Checked only after the post: the note exists whether or not the screen does, and others need
    // to hear of it.
    if (!self)
        co_return;
    m_noteMessage = text(created.id ? u"history.savedAsNote"
            : created.keptForLater  ? u"notes.outboxQueued.body"
                                    : u"history.saveAsNoteFailed");
    Q_EMIT messagesChanged();
}

void HistoryViewModel::beginSendToMind(const HistoryEntry &entry)
{
    setMindMessage(std::nullopt);
    // Opens the sheet before the load begins, so the user sees it at once.
    setPickerEntry(entry);
    detach(loadMindNotebooks(), QStringLiteral("Loading Mind notebooks"));
}

void HistoryViewModel::cancelPicker()
{
    setPickerEntry(std::nullopt);
    m_mindNotebooks.clear();
    Q_EMIT mindNotebooksChanged();
}

void HistoryViewModel::dismissPicker()
{
    setPickerEntry(std::nullopt);
}

QCoro::Task<void> HistoryViewModel::loadMindNotebooks()
{
    if (!m_mind || !m_mind->available()) {
        // The picker entry stays set, so the sheet remains open and the message appears in the
        // view's status line.
        setMindMessage(text(u"mind.signInRequired"));
        co_return;
    }
    QPointer<HistoryViewModel> self(this);
    // Kept in the frame because listNotebooks is called after a wait, when the model, and m_mind
    // with it, may be gone.
    HistoryMindHandover *mind = m_mind;
    QString token;
    try {
        auto pendingAccessToken = mind->accessToken();
        token = co_await std::move(pendingAccessToken);
    } catch (const std::exception &) {
        if (self)
            setMindMessage(text(u"mind.signInRequired"));
        co_return;
    }
    try {
        auto pendingListNotebooks = mind->listNotebooks(token);
        QList<HistoryNotebook> notebooks = co_await std::move(pendingListNotebooks);
        if (!self)
            co_return;
        m_mindNotebooks = std::move(notebooks);
        Q_EMIT mindNotebooksChanged();
    } catch (const std::exception &error) {
        if (self)
            setMindMessage(describe(error));
    }
}

QCoro::Task<void> HistoryViewModel::sendToMind(QString notebookID)
{
    // The busy flag keeps a second click from sending the entry twice.
    if (!m_mindPickerEntry || m_mindBusy || !m_mind)
        co_return;
    // A copy, since the user can cancel the picker during the wait, which clears the member.
    const HistoryEntry entry = *m_mindPickerEntry;
    QPointer<HistoryViewModel> self(this);
    setBusy(true);
    try {
        auto pendingSendToNotebook = m_mind->sendToNotebook(entry, notebookID);
        co_await std::move(pendingSendToNotebook);
        if (!self)
            co_return;
        setMindMessage(text(u"history.sentToMind"));
        setPickerEntry(std::nullopt);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The picker entry is kept on failure, so the user can try again or choose another
        // notebook.
        setMindMessage(describe(error));
    }
    setBusy(false);
}

QCoro::Task<void> HistoryViewModel::sendAsHighlight(QString notebookID)
{
    if (!m_mindPickerEntry || m_mindBusy || !m_mind)
        co_return;
    const HistoryEntry entry = *m_mindPickerEntry;
    QPointer<HistoryViewModel> self(this);
    setBusy(true);
    auto pendingSaveAsHighlight = m_mind->saveAsHighlight(handoverText(entry), notebookID);
    const bool saved = co_await std::move(pendingSaveAsHighlight);
    if (!self)
        co_return;
    // The result decides as in sendToMind: only a saved highlight closes the picker.
    if (saved) {
        setMindMessage(text(u"history.sentHighlightToMind"));
        setPickerEntry(std::nullopt);
    } else {
        setMindMessage(text(u"mind.saveInsight.error"));
    }
    setBusy(false);
}

void HistoryViewModel::setMindMessage(std::optional<QString> message)
{
    m_mindMessage = std::move(message);
    Q_EMIT messagesChanged();
}

void HistoryViewModel::setBusy(bool busy)
{
    // Signals real changes only, unlike setPickerEntry, which signals on every call.
    if (m_mindBusy == busy)
        return;
    m_mindBusy = busy;
    Q_EMIT mindBusyChanged(busy);
}

void HistoryViewModel::setPickerEntry(std::optional<HistoryEntry> entry)
{
    m_mindPickerEntry = std::move(entry);
    Q_EMIT mindPickerChanged();
}

} // namespace murmela

#include "moc_HistoryViewModel.cpp"
