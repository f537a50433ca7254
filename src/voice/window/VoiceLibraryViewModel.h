#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/cloud/DictationContextPayload.h"
#include "voice/window/VoiceLibraryDraftModel.h"
#include "mind/records/NotebookRecords.h"
#include "notes/services/NotesStructureService.h"
#include "storage/HistoryEntry.h"
#include "storage/VoiceRecords.h"
#include "voice/player/VoicePlayerModel.h"

namespace murmela {

class Pasteboard;

// One day of the list: "today", "yesterday" or the medium-style date, with its items newest first.
struct VoiceDayGroup
{
    QString key;
    QList<VoiceItem> items;
};

// The state of the voice library window: the items of the search and filters, the selection, the
// ticked items of a merge, the status line, the Mind picker, the items with a long action running
// and the player of the selected item. Main thread. Every read and write of the store runs on the
// SQLite gate's queue, whose long work (a sync, a retention pass) the window never waits for; a
// list read that a newer one superseded is dropped by its number. Every action re-checks that the
// model still exists after each wait, and says what became of it only once the store answered.
class VoiceLibraryViewModel final : public VoiceLibraryDraftModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VoiceLibraryViewModel)

public:
    static constexpr int kListLimit = 500;
    static constexpr const char *kDefaultNotesFolderID = "01900000-0000-7000-8000-000000000001";

    // What the model uses of the running application.
    struct Services
    {
        // The desktop's clipboard; none: nothing is copied.
        Pasteboard *pasteboard = nullptr;
        // The re-transcription's context, read from the desktop when it runs, with the user's
        // dictionary read on the gate's queue before.
        std::function<DictationContextPayload(const QStringList &dictionary)> transcriptionContext;
        // The configured UI language; empty gives no language list.
        std::function<QString()> uiLanguage;
        // The cloud client's time limits (tests shorten them).
        CloudEngineClient::Limits cloudLimits;
        // Days and the day groups are told in this zone.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // The current time; tests fix it.
        std::function<QDateTime()> now;
    };

    explicit VoiceLibraryViewModel(QObject *parent = nullptr);
    explicit VoiceLibraryViewModel(Services services, QObject *parent = nullptr);
    ~VoiceLibraryViewModel() override;

    // Published state.
    const QList<VoiceItem> &items() const { return m_items; }
    QString searchText() const override { return m_searchText; }
    void setSearchText(const QString &text) override;
    bool filterPinned() const override { return m_filterPinned; }
    void setFilterPinned(bool on) override;
    bool filterWithAudio() const override { return m_filterWithAudio; }
    void setFilterWithAudio(bool on) override;
    bool filterToday() const override { return m_filterToday; }
    void setFilterToday(bool on) override;
    std::optional<QString> selectedID() const override { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &id) override;
    bool selectionMode() const { return m_selectionMode; }
    // Turning it off empties the ticked set.
    void setSelectionMode(bool on);
    const QSet<QString> &selectedIDs() const { return m_selectedIDs; }
    void toggleTicked(const QString &id);
    bool showRaw() const { return m_showRaw; }
    void setShowRaw(bool on);
    std::optional<QString> message() const { return m_message; }
    void setMessage(const std::optional<QString> &message);
    const QList<MindClient::Notebook> &mindNotebooks() const { return m_mindNotebooks; }
    std::optional<VoiceItem> mindPickerItem() const { return m_mindPickerItem; }
    void closeMindPicker();
    bool mindBusy() const { return m_mindBusy; }
    const QSet<QString> &processingIDs() const { return m_processingIDs; }
    VoicePlayerModel &player() { return m_player; }
    // Whether `item` has no audio to play: none stored, or its file found gone by the player.
    bool isAudioMissing(const VoiceItem &item) const;
    // Whether `item` names an audio file that the player found gone.
    bool isAudioFileGone(const VoiceItem &item) const { return m_audioGoneIDs.contains(item.id); }

    // The selected item: the listed one, else the stored row of a restored id until the next reload.
    std::optional<VoiceItem> selected() const;
    QList<VoiceDayGroup> dayGroups() const;
    // "today", "yesterday", or the medium-style date of the locale.
    QString dayKey(const QDateTime &createdAt) const;
    static QString dayKey(const QDate &day, const QDate &today);

    /// Reads the list again off the main thread and repairs the selection (`reloaded` then).
    void reload();
    /// Merges the ticked items (the join runs off the main thread).
    void mergeSelected();
    /// Puts the raw text (`raw`) or the display text on the clipboard.
    void copyText(const VoiceItem &item, bool raw);
    /// Flips the stored row's pin, then reloads.
    void togglePin(const VoiceItem &item);
    void loadPlayerForSelection();
    /// Soft-deletes the item with its audio (the window asked first), then reloads.
    void deleteItem(const VoiceItem &item);

    // The item actions; each ends in `message`.
    void saveNote(const VoiceItem &item);
    void createReminder(const VoiceItem &item);
    QCoro::Task<void> retranscribe(VoiceItem item);
    QCoro::Task<void> polishLogical(VoiceItem item);
    QCoro::Task<void> translate(VoiceItem item, QString language);
    // The item's texts so far, newest first, as last read: empty until the item's first read
    // comes; one of an item changed since is read again (`changed` once it comes). Restoring one
    // makes it the item's text again (the text it replaces stays a version too).
    QList<VoiceTranscriptVersion> versions(const VoiceItem &item);
    void restoreVersion(const VoiceItem &item, const QString &versionID);

    // Sending to Mind.
    void beginSendToMind(const VoiceItem &item);
    QCoro::Task<void> loadMindNotebooks();
    QCoro::Task<void> sendToMind(QString notebookID);
    QCoro::Task<void> sendAsHighlight(QString notebookID);

    // The history entry a voice item travels as.
    static HistoryEntry historyEntry(const VoiceItem &item);
    // The text a structure is stored as.
    static QString renderStructure(const NotesStructureService::Response &structure);
    // A WAV header of 16 kHz mono 16-bit PCM: the bytes after it are sent as they are.
    static bool isRecorderWAV(const QByteArray &bytes);

Q_SIGNALS:
    // Any published field changed.
    void changed();
    // A reload's result was published.
    void reloaded();
    // The view-state fields the draft controller keeps changed (search, filters, selection).
    void draftChanged();

private:
    QCoro::Task<void> reloadTask(quint64 number);
    QCoro::Task<void> mergeTask(QStringList ids);
    QCoro::Task<void> readSelectedTask(quint64 number, QString id);
    QCoro::Task<void> readVersionsTask(quint64 number, QString id);
    QCoro::Task<void> togglePinTask(QString id);
    QCoro::Task<void> deleteTask(QString id);
    QCoro::Task<void> restoreVersionTask(QString id, QString versionID);
    QCoro::Task<void> saveNoteTask(VoiceItem item);
    QCoro::Task<void> createReminderTask(VoiceItem item);
    void setProcessing(const QString &id, bool on);
    // Runs on the gate's queue: the reads queued after it see it.
    static QCoro::Task<void> markStatus(QString id, VoiceItemStatus status);
    QDateTime now() const;
    QString t(const char *key) const;

    Services m_services;
    QList<VoiceItem> m_items;
    QString m_searchText;
    bool m_filterPinned = false;
    bool m_filterWithAudio = false;
    bool m_filterToday = false;
    std::optional<QString> m_selectedID;
    std::optional<VoiceItem> m_unlistedSelected;
    bool m_selectionMode = false;
    QSet<QString> m_selectedIDs;
    bool m_showRaw = false;
    std::optional<QString> m_message;
    QList<MindClient::Notebook> m_mindNotebooks;
    std::optional<VoiceItem> m_mindPickerItem;
    bool m_mindBusy = false;
    QSet<QString> m_processingIDs;
    VoicePlayerModel m_player;
    QSet<QString> m_audioGoneIDs; // items whose file the player found gone
    quint64 m_reloadNumber = 0;
    // The newest read's number, for the gate's queue to skip the superseded ones.
    std::shared_ptr<std::atomic<quint64>> m_latestReload = std::make_shared<std::atomic<quint64>>(0);
    quint64 m_selectedReadNumber = 0;
    // The versions of the item `m_versionsID` as last read; the item and change they were asked for.
    QString m_versionsID;
    QList<VoiceTranscriptVersion> m_versions;
    QString m_versionsAsked;
    quint64 m_versionsReadNumber = 0;
};

} // namespace murmela
