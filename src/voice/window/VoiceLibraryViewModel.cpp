/*
 * Keeps the voice library's list, filters, selection and player in step with the store, and runs
 * the list's pin, delete, merge and copy actions. Store work is sent as a job to the SQLite gate's
 * queue from a coroutine, which checks that the model still exists before it touches a member
 * again. Changes to the store are followed by reload(), whose numbered read replaces the list,
 * repairs the selection and then loads the player. The filter setters only record and announce
 * their value: it reaches the list with the next reload().
 */
#include "voice/window/VoiceLibraryViewModel.h"

#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Coro.h"
#include "base/FutureAwait.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/Pasteboard.h"
#include "storage/MurmelaSQLiteGate.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/store/VoiceLibraryDatabase.h"

namespace murmela {

// Runs on default services: no clipboard, no context or language functions, the system's time zone
// and the real clock.
VoiceLibraryViewModel::VoiceLibraryViewModel(QObject *parent)
    : VoiceLibraryViewModel(Services {}, parent)
{
}

VoiceLibraryViewModel::VoiceLibraryViewModel(Services services, QObject *parent)
    : VoiceLibraryDraftModel(parent)
    , m_services(std::move(services))
{
    connect(&m_player, &VoicePlayerModel::changed, this, [this] {
        // The player reports only that its file is gone, so the loss is noted under the selected
        // item's id. isAudioMissing() then answers true for it until the file is tried again.
        if (m_player.isAudioMissing() && m_selectedID)
            m_audioGoneIDs.insert(*m_selectedID);
        Q_EMIT changed();
    });
}

VoiceLibraryViewModel::~VoiceLibraryViewModel() = default;

QDateTime VoiceLibraryViewModel::now() const
{
    // The fallback is in UTC; code that needs a calendar day converts it to the services' zone
    // first.
    return m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
}

QString VoiceLibraryViewModel::t(const char *key) const
{
    return AppLanguageStore::shared().t(QString::fromLatin1(key));
}

void VoiceLibraryViewModel::setSearchText(const QString &text)
{
    // An unchanged value sends no signal, so a view that writes back what it was just told does
    // not start a loop.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT changed();
    Q_EMIT draftChanged();
}

void VoiceLibraryViewModel::setFilterPinned(bool on)
{
    if (on == m_filterPinned)
        return;
    m_filterPinned = on;
    Q_EMIT changed();
    Q_EMIT draftChanged();
}

void VoiceLibraryViewModel::setFilterWithAudio(bool on)
{
    if (on == m_filterWithAudio)
        return;
    m_filterWithAudio = on;
    Q_EMIT changed();
    Q_EMIT draftChanged();
}

void VoiceLibraryViewModel::setFilterToday(bool on)
{
    if (on == m_filterToday)
        return;
    m_filterToday = on;
    Q_EMIT changed();
    Q_EMIT draftChanged();
}

// Changes the selection and announces it at once. The player is not touched here:
// loadPlayerForSelection() is a separate step.
void VoiceLibraryViewModel::setSelectedID(const std::optional<QString> &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    // This row belonged to the previous selection, and selected() would otherwise return it for
    // the new id.
    m_unlistedSelected.reset();
    const bool listed
        = id && std::any_of(m_items.begin(), m_items.end(), [&](const VoiceItem &i) { return i.id == *id; });
    if (id && !listed) {
        // A restored id hidden by the filters still shows its item until the next reload.
        detach(readSelectedTask(++m_selectedReadNumber, *id), QStringLiteral("voice library selection"));
    }
    Q_EMIT changed();
    Q_EMIT draftChanged();
}

QCoro::Task<void> VoiceLibraryViewModel::readSelectedTask(quint64 number, QString id)
{
    QPointer<VoiceLibraryViewModel> self(this);
    auto read = MurmelaSQLiteGate::awaitSync([id] { return VoiceLibraryDatabase::shared().item(id); });
    std::optional<VoiceItem> item = co_await read;
    // The number drops reads overtaken by a later one. The id is compared as well because
    // selecting a listed item, or nothing, starts no read and so leaves the number as it was.
    if (!self || number != m_selectedReadNumber || m_selectedID != id)
        co_return;
    m_unlistedSelected = item;
    Q_EMIT changed();
}

void VoiceLibraryViewModel::setSelectionMode(bool on)
{
    if (on == m_selectionMode)
        return;
    m_selectionMode = on;
    if (!on)
        m_selectedIDs.clear();
    Q_EMIT changed();
}

void VoiceLibraryViewModel::toggleTicked(const QString &id)
{
    // remove() tells whether the id was there: a ticked one is gone now, and one that was not
    // ticked is added.
    if (!m_selectedIDs.remove(id))
        m_selectedIDs.insert(id);
    Q_EMIT changed();
}

void VoiceLibraryViewModel::setShowRaw(bool on)
{
    if (on == m_showRaw)
        return;
    m_showRaw = on;
    Q_EMIT changed();
}

void VoiceLibraryViewModel::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    Q_EMIT changed();
}

void VoiceLibraryViewModel::closeMindPicker()
{
    if (!m_mindPickerItem)
        return;
    m_mindPickerItem.reset();
    Q_EMIT changed();
}

// Prefers the listed copy, which each reload refreshes. For an unlisted id the result is empty
// until readSelectedTask() has brought its row.
std::optional<VoiceItem> VoiceLibraryViewModel::selected() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const VoiceItem &item : m_items) {
        if (item.id == *m_selectedID)
            return item;
    }
    return m_unlistedSelected;
}

QString VoiceLibraryViewModel::dayKey(const QDateTime &createdAt) const
{
    // Both times are moved to the same zone before the dates are taken: 23:30 UTC on 1 May already
    // counts as 2 May at UTC+2.
    return dayKey(createdAt.toTimeZone(m_services.timeZone).date(), now().toTimeZone(m_services.timeZone).date());
}

// With 3 May as today, 3 May gives "today", 2 May "yesterday" and 30 April its written date.
QString VoiceLibraryViewModel::dayKey(const QDate &day, const QDate &today)
{
    if (day == today)
        return QStringLiteral("today");
    if (day == today.addDays(-1))
        return QStringLiteral("yesterday");
    return QLocale().toString(day, QStringLiteral("MMM d, yyyy"));
}

QList<VoiceDayGroup> VoiceLibraryViewModel::dayGroups() const
{
    // The zone is asked once a day, not once an item: each item of the day last looked up falls
    // within that day's span.
    const QDate today = now().toTimeZone(m_services.timeZone).date();
    QList<VoiceDayGroup> groups;
    // Maps a day's key to its place in `groups`, so an item whose day has appeared before joins
    // that group even when other days lie between.
    QHash<QString, qsizetype> index;
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
    // No day looked up yet: the first item always goes through the lookup below.
    qsizetype group = -1;
    for (const VoiceItem &item : m_items) {
        const qint64 at = item.createdAt.toMSecsSinceEpoch();
        if (group < 0 || at < dayStart || at >= dayEnd) {
            const QDate day = item.createdAt.toTimeZone(m_services.timeZone).date();
            dayStart = day.startOfDay(m_services.timeZone).toMSecsSinceEpoch();
            // The end is the start of the next day, not 24 hours later, because a day on which the
            // clocks change has 23 or 25 hours. It is itself excluded, so midnight belongs to the
            // new day.
            dayEnd = day.addDays(1).startOfDay(m_services.timeZone).toMSecsSinceEpoch();
            const QString key = dayKey(day, today);
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                found = index.insert(key, groups.size());
                groups.append({key, {}});
            }
            // Kept as an index, since appending a group may move the list's elements in memory.
            group = *found;
        }
        groups[group].items.append(item);
    }
    return groups;
}

void VoiceLibraryViewModel::reload()
{
    // Both counters move together: the member is compared on the main thread, the shared atomic on
    // the gate's queue, where the model may no longer exist.
    m_latestReload->store(++m_reloadNumber);
    detach(reloadTask(m_reloadNumber), QStringLiteral("voice library reload"));
}

QCoro::Task<void> VoiceLibraryViewModel::reloadTask(quint64 number)
{
    QPointer<VoiceLibraryViewModel> self(this);
    // The search and these filters are copied now, because the job runs on another thread and must
    // not read the model's members.
    const std::optional<QString> term = m_searchText.isEmpty() ? std::nullopt : std::optional(m_searchText);
    const bool pinned = m_filterPinned;
    const bool audio = m_filterWithAudio;
    // A read that a newer one superseded before its turn on the gate does not scan the rows at all.
    auto read = MurmelaSQLiteGate::awaitSync([term, pinned, audio, number, latest = m_latestReload] {
        // The empty list returned here is never shown: a superseded number also fails the check
        // after the wait.
        if (latest->load() != number)
            return QList<VoiceItem> {};
        return VoiceLibraryDatabase::shared().list(false, false, term, pinned, audio, kListLimit);
    });
    QList<VoiceItem> rows = co_await read;
    // Only the newest read is shown: a slower, older search must not replace it.
    if (!self || number != m_reloadNumber)
        co_return;
    // Applied here and not in the query, with the day worked out when the rows arrive, so a list
    // read across midnight follows the new day.
    if (m_filterToday) {
        const QDate today = now().toTimeZone(m_services.timeZone).date();
        const qint64 start = today.startOfDay(m_services.timeZone).toMSecsSinceEpoch();
        const qint64 end = today.addDays(1).startOfDay(m_services.timeZone).toMSecsSinceEpoch();
        rows.removeIf([&](const VoiceItem &item) {
            const qint64 at = item.createdAt.toMSecsSinceEpoch();
            return at < start || at >= end;
        });
    }
    m_items = std::move(rows);
    const auto listed = [this](const QString &id) {
        return std::any_of(m_items.begin(), m_items.end(), [&](const VoiceItem &item) { return item.id == id; });
    };
    // A repaired selection is not the user's change: it leaves the section as it was (the
    // draft controller stores whatever is selected when it saves).
    if (!m_selectedID || !listed(*m_selectedID))
        m_selectedID = m_items.isEmpty() ? std::nullopt : std::optional(m_items.first().id);
    // The selection is now either a listed item or nothing, so the separately read row has served
    // its purpose.
    m_unlistedSelected.reset();
    // A change within the second of the one before keeps the item's time: the versions are read
    // again with every list.
    m_versionsAsked.clear();
    // Must follow the repair of the selection, or the player would load the item selected before.
    loadPlayerForSelection();
    Q_EMIT changed();
    Q_EMIT reloaded();
}

bool VoiceLibraryViewModel::isAudioMissing(const VoiceItem &item) const
{
    return item.audioMissing || item.audioRelpath.isEmpty() || m_audioGoneIDs.contains(item.id);
}

void VoiceLibraryViewModel::loadPlayerForSelection()
{
    const std::optional<VoiceItem> item = selected();
    if (!item) {
        m_player.stop();
        return;
    }
    // Looks at the row alone and not at isAudioMissing(), which also counts files found gone
    // earlier. With that, such an item would never reach the retry below.
    if (item->audioMissing || item->audioRelpath.isEmpty()) {
        m_player.load(std::nullopt);
        return;
    }
    const QString path = VoiceAudioStore::filePath(item->audioRelpath);
    // A reload that keeps the selection (another item changed) lets the recording play on.
    if (m_player.isLoaded() && m_player.loadedPath() == path)
        return;
    // Looked at again at each open: a file that came back plays.
    m_audioGoneIDs.remove(item->id);
    m_player.load(path);
}

void VoiceLibraryViewModel::mergeSelected()
{
    // A merge needs at least two items; with fewer, the ticks stay as they are and the message
    // says so.
    if (m_selectedIDs.size() < 2) {
        setMessage(t("voice.mergeNeedTwo"));
        return;
    }
    // The ids are copied out, so ticking during the merge does not alter it.
    detach(mergeTask(QStringList(m_selectedIDs.begin(), m_selectedIDs.end())), QStringLiteral("voice library merge"));
}

QCoro::Task<void> VoiceLibraryViewModel::mergeTask(QStringList ids)
{
    QPointer<VoiceLibraryViewModel> self(this);
    // The join takes as long as the audio: never on the main thread.
    QFuture<std::optional<VoiceItem>> joining = QtConcurrent::run([ids] { return VoiceLibrary::merge(ids, false); });
    std::optional<VoiceItem> merged = co_await awaitFromLoop(joining);
    if (!self || !merged)
        co_return;
    m_selectedIDs.clear();
    m_selectionMode = false;
    // Selected before the reload, which keeps the merged item if the current filters list it and
    // otherwise takes the first one.
    m_selectedID = merged->id;
    // Set directly, because the signal below announces all four changes at once.
    m_message = t("voice.merged");
    Q_EMIT changed();
    Q_EMIT draftChanged();
    reload();
}

void VoiceLibraryViewModel::copyText(const VoiceItem &item, bool raw)
{
    const QString text = raw ? item.rawText : item.displayText();
    Pasteboard *pasteboard = m_services.pasteboard;
    // Without a clipboard nothing is written, and the check below reports the copy as failed.
    if (pasteboard)
        pasteboard->setText(text);
    // Copied only when the clipboard reads it back.
    setMessage(pasteboard && pasteboard->text() == text ? t("voice.copied") : t("voice.copyFailed"));
}

void VoiceLibraryViewModel::togglePin(const VoiceItem &item)
{
    detach(togglePinTask(item.id), QStringLiteral("voice library pin"));
}

QCoro::Task<void> VoiceLibraryViewModel::togglePinTask(QString id)
{
    QPointer<VoiceLibraryViewModel> self(this);
    // The stored row is flipped, not the listed copy: a pin that landed meanwhile counts.
    auto write = MurmelaSQLiteGate::awaitSync([id, at = now()] {
        VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
        std::optional<VoiceItem> stored = db.item(id);
        if (!stored)
            return false;
        stored->pinned = !stored->pinned;
        stored->updatedAt = at;
        db.insert(*stored);
        return true;
    });
    const bool found = co_await write;
    // A row that no longer exists changed nothing, so the list is not read again.
    if (self && found)
        reload();
}

void VoiceLibraryViewModel::deleteItem(const VoiceItem &item)
{
    detach(deleteTask(item.id), QStringLiteral("voice library deletion"));
}

QCoro::Task<void> VoiceLibraryViewModel::deleteTask(QString id)
{
    QPointer<VoiceLibraryViewModel> self(this);
    auto write = MurmelaSQLiteGate::awaitSync([id] { return VoiceLibraryDatabase::shared().softDelete(id, true); });
    const bool deleted = co_await write;
    if (!self)
        co_return;
    setMessage(deleted ? t("voice.deleted") : t("voice.deleteFailed"));
    // When the deleted item was the selected one, the reload moves the selection to the first item
    // left.
    reload();
}

// Changes only the model's own set of busy items, which is not stored; markStatus() writes the
// row's status.
void VoiceLibraryViewModel::setProcessing(const QString &id, bool on)
{
    if (on)
        m_processingIDs.insert(id);
    else
        m_processingIDs.remove(id);
    Q_EMIT changed();
}

// Static, with its arguments copied, so retranscribe() can restore a status after the model is
// gone.
QCoro::Task<void> VoiceLibraryViewModel::markStatus(QString id, VoiceItemStatus status)
{
    auto write = MurmelaSQLiteGate::awaitSync([id, status] {
        VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
        std::optional<VoiceItem> stored = db.item(id);
        // An item deleted meanwhile is not brought back by a late change of status.
        if (!stored)
            return;
        // `updatedAt` is left alone, unlike in togglePinTask(): a passing status does not count as
        // a change to the item's content.
        stored->status = status;
        db.insert(*stored);
    });
    co_await write;
}

} // namespace murmela

#include "moc_VoiceLibraryViewModel.cpp"
