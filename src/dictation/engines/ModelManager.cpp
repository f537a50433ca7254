/*
 * Runs a model load as a coroutine and turns its outcome into a state, a downloading flag and an
 * error, each changed through a setter that signals only real changes. A download clears the old
 * error, awaits the engine, records the result and finally takes over the engine's own state.
 * Callers without an installed manager share one fallback, built on first use.
 */
#include "dictation/engines/ModelManager.h"

#include <exception>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {
ModelManager *g_installedManager = nullptr;
}

ModelManager::ModelManager(LocalEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(&engine)
{
}

ModelManager::ModelManager() = default;

ModelManager::~ModelManager()
{
    // A manager already replaced by another must not unregister its successor.
    if (g_installedManager == this)
        g_installedManager = nullptr;
}

ModelManager &ModelManager::shared()
{
    if (g_installedManager)
        return *g_installedManager;
    static ModelManager fallback;
    return fallback;
}

LocalEngine &ModelManager::engine() const
{
    // Looked up on each call, since the fallback has no engine of its own.
    return m_engine ? *m_engine : LocalEngine::shared();
}

void ModelManager::setShared(ModelManager *manager)
{
    g_installedManager = manager;
}

QString ModelManager::installedModelSummary(const LocalEngine &engine)
{
    const QString folder = engine.resolveLocalModelFolder(LocalEngine::kModelIdentifier);
    if (folder.isEmpty())
        return QStringLiteral("On-device model missing: ") + engine.missingModelMessage(LocalEngine::kModelIdentifier);
    return QStringLiteral("On-device model installed in ") + folder;
}

QString ModelManager::localizedStatusLabel() const
{
    using Kind = LocalEngine::ModelState::Kind;
    switch (m_state.kind) {
    case Kind::NotLoaded:
        return AppLanguageStore::shared().t(u"offline.notDownloaded");
    case Kind::Loading:
        return AppLanguageStore::shared().t(u"offline.downloading");
    case Kind::Ready:
        return AppLanguageStore::shared().t(u"offline.ready");
    case Kind::Failed:
        return AppLanguageStore::shared().t(u"offline.failed");
    }
    return {};
}

QCoro::Task<void> ModelManager::downloadOfflineModel()
{
    setDownloading(true);
    setLastError(std::nullopt);
    try {
        auto pendingPrepare = engine().prepare(LocalEngine::kModelIdentifier);
        co_await std::move(pendingPrepare);
        setState(LocalEngine::ModelState::ready());
    } catch (const Error &e) {
        // Set before the state, so that a slot on stateChanged already finds the message.
        setLastError(e.message());
        setState(LocalEngine::ModelState::failed(e.message()));
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        setLastError(description);
        setState(LocalEngine::ModelState::failed(description));
    }
    setDownloading(false);
    // The engine has the last word: its state replaces the one set above if they differ, while the
    // error text stays.
    detach(refreshState(), QStringLiteral("Model state refresh"));
}

QCoro::Task<void> ModelManager::refreshState()
{
    setState(engine().state());
    co_return;
}

void ModelManager::setState(LocalEngine::ModelState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    // Before the signal, so that slots read snapshots that match the new state.
    syncSnapshots();
    Q_EMIT stateChanged();
}

void ModelManager::setDownloading(bool downloading)
{
    if (downloading == m_isDownloading)
        return;
    m_isDownloading = downloading;
    syncSnapshots();
    Q_EMIT isDownloadingChanged(downloading);
}

void ModelManager::setLastError(std::optional<QString> error)
{
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}

void ModelManager::syncSnapshots()
{
    // With a download begun in NotLoaded this is true || false, so true; it stays true after Ready
    // until the downloading flag drops.
    m_offlineLoadingSnapshot = m_isDownloading || m_state.kind == LocalEngine::ModelState::Kind::Loading;
    m_isReadySnapshot = m_state.isReady();
}

} // namespace murmela

#include "moc_ModelManager.cpp"
