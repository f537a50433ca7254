#pragma once

#include <functional>

#include <QObject>
#include <QString>

namespace murmela {

class ConfigStore;
class NetworkMonitor;

// The notes sync state shown as one status line in the note list. The sync service moves it while
// a pass runs; the notes store and window recompute it from local facts with refreshFromLocal().
// Main thread only.
class NotesSyncStatus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesSyncStatus)

public:
    // One case with its payload: the version of `synced`, the message of `failed`.
    class State
    {
    public:
        enum class Kind { synced, failed, idle, syncing, offline };

        static State synced(qint64 version) { return State(Kind::synced, version, {}); }
        static State failed(QString message) { return State(Kind::failed, 0, std::move(message)); }
        static State idle() { return State(Kind::idle, 0, {}); }
        static State syncing() { return State(Kind::syncing, 0, {}); }
        static State offline() { return State(Kind::offline, 0, {}); }

        State() = default;
        Kind kind() const { return m_kind; }
        qint64 version() const { return m_version; }
        const QString &message() const { return m_message; }
        bool operator==(const State &) const = default;

    private:
        State(Kind kind, qint64 version, QString message)
            : m_kind(kind)
            , m_version(version)
            , m_message(std::move(message))
        {
        }

        Kind m_kind = Kind::idle;
        qint64 m_version = 0;
        QString m_message;
    };

    // What the notes sync journal says, read in one go.
    struct JournalFacts
    {
        // Entities changed locally and not yet pushed.
        bool hasSyncDirty = false;
        // The cursor "notes_cloud_version"; 0 when unread.
        qint64 notesCloudVersion = 0;
        // The cursor "notes_confirmed_sync_version"; 0 when unread.
        qint64 lastConfirmedSyncVersion = 0;
    };
    // Reads the journal; never throws (a failed read answers zero versions).
    using JournalReader = std::function<JournalFacts()>;

    explicit NotesSyncStatus(NetworkMonitor &network, QObject *parent = nullptr);

    // The process-wide status: the installed one, else one made on first use (state idle).
    static NotesSyncStatus &shared();
    // Installs `status` as the process-wide one (not owned; nullptr goes back to the default).
    static void setShared(NotesSyncStatus *status);

    // Reads where notes live from `configStore` from now on (nullptr: no configuration yet, which
    // reads as notes kept local). The store outlives this use of it.
    void attach(const ConfigStore *configStore);
    // The journal to read; none installed reads as nothing journalled and version 0.
    void setJournalReader(JournalReader reader);

    State state() const { return m_state; }
    // Every write publishes stateChanged, also of the same state.
    void setState(State state);
    // The status line of the current state, in the current UI language.
    QString statusText() const;
    // The state from the configuration, the network and the journal: offline when notes sync is
    // on and the network down; idle with local changes waiting; synced(v) when the cloud version v
    // is above 0 and confirmed; idle otherwise, and whenever notes are kept local.
    void refreshFromLocal();

Q_SIGNALS:
    void stateChanged(const murmela::NotesSyncStatus::State &state);

private:
    NetworkMonitor &m_network;
    const ConfigStore *m_configStore = nullptr;
    JournalReader m_journal;
    State m_state;
};

} // namespace murmela

Q_DECLARE_METATYPE(murmela::NotesSyncStatus::State)
