/*
 * Holds the current notes sync state, words it for the user and recomputes it from local facts.
 * Direct writes and the local refresh go through the same setter, which stores the state and then
 * emits the signal. Without an attached configuration the refresh ends in idle, and without a
 * journal reader it cannot reach synced.
 */
#include "notes/services/NotesSyncStatus.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

// Owns nothing: an installed status has to be taken out with setShared(nullptr) before it is
// destroyed, or shared() would return a dangling reference.
NotesSyncStatus *g_installed = nullptr;

} // namespace

NotesSyncStatus::NotesSyncStatus(NetworkMonitor &network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

NotesSyncStatus &NotesSyncStatus::shared()
{
    if (g_installed)
        return *g_installed;
    static NotesSyncStatus fallback(NetworkMonitor::shared());
    return fallback;
}

void NotesSyncStatus::setShared(NotesSyncStatus *status)
{
    g_installed = status;
}

void NotesSyncStatus::attach(const ConfigStore *configStore)
{
    m_configStore = configStore;
}

void NotesSyncStatus::setJournalReader(JournalReader reader)
{
    m_journal = std::move(reader);
}

void NotesSyncStatus::setState(State state)
{
    m_state = std::move(state);
    // Emitted after the store, so a slot that calls state() or statusText() already sees the new
    // state.
    Q_EMIT stateChanged(m_state);
}

QString NotesSyncStatus::statusText() const
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    switch (m_state.kind()) {
    case State::Kind::synced:
        return AppLanguageStore::fillPlaceholders(
            language.t(u"notes.syncOkVersion"), {QLocale(toRaw(language.current())).toString(m_state.version())});
    case State::Kind::failed:
        return m_state.message();
    case State::Kind::idle:
        return language.t(u"notes.syncOk");
    case State::Kind::syncing:
        return language.t(u"notes.syncSyncing");
    case State::Kind::offline:
        return language.t(u"notes.syncOffline");
    }
    return language.t(u"notes.syncOk");
}

void NotesSyncStatus::refreshFromLocal()
{
    // Tested before the network, so notes kept local read as idle even when the machine is
    // offline.
    if (!m_configStore || m_configStore->config().notesStorage != NotesStorage::CloudSync) {
        setState(State::idle());
        return;
    }
    if (!m_network.isOnline()) {
        setState(State::offline());
        return;
    }
    const JournalFacts facts = m_journal ? m_journal() : JournalFacts {};
    if (facts.hasSyncDirty) {
        setState(State::idle());
        return;
    }
    const qint64 version = facts.notesCloudVersion;
    // Cloud version 7 with 7 confirmed gives synced(7); 7 with 6 confirmed gives idle. Two unread
    // cursors are equal at 0, which is why the version must also be above 0.
    setState(version > 0 && version == facts.lastConfirmedSyncVersion ? State::synced(version) : State::idle());
}

} // namespace murmela

#include "moc_NotesSyncStatus.cpp"
