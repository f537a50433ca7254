#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "dictation/engines/LocalEngine.h"

namespace murmela {

// The main-thread face of the on-device model: loads it through the engine and publishes its
// state, a loading flag and the last error, so that views and the dictation coordinator can
// decide without waiting. Nothing can be downloaded here: an installed model counts as
// downloaded, and a missing one fails with a message naming what to install. The state follows
// the engine only after a download and on a refresh, and may lag it in between. Main thread only.
class ModelManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelManager)

public:
    explicit ModelManager(LocalEngine &engine, QObject *parent = nullptr);
    ~ModelManager() override;

    // The process-wide manager: the installed one, else one that asks LocalEngine::shared() at
    // each use, so that it never holds on to an engine installed after it.
    static ModelManager &shared();
    // Installs `manager` (not owned; nullptr goes back to the default).
    static void setShared(ModelManager *manager);

    // One line for the log: where the installed model is, or what to install.
    static QString installedModelSummary(const LocalEngine &engine);

    const LocalEngine::ModelState &state() const { return m_state; }
    bool isDownloading() const { return m_isDownloading; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // Downloading, or the model loading.
    bool offlineLoadingSnapshot() const { return m_offlineLoadingSnapshot; }
    bool isReadySnapshot() const { return m_isReadySnapshot; }
    // The engine of the model the engine loaded last, or empty before its first load.
    QString engineName() const { return engine().engineName(); }
    // The status text of `state` in the UI language.
    QString localizedStatusLabel() const;

    /// Loads the model through the engine; never throws, a failure lands in `lastError` and `state`.
    QCoro::Task<void> downloadOfflineModel();
    /// Copies the engine's current state.
    QCoro::Task<void> refreshState();

Q_SIGNALS:
    void stateChanged();
    void isDownloadingChanged(bool downloading);
    void lastErrorChanged();

private:
    ModelManager();
    LocalEngine &engine() const;
    void setState(LocalEngine::ModelState state);
    void setDownloading(bool downloading);
    void setLastError(std::optional<QString> error);
    void syncSnapshots();

    LocalEngine *m_engine = nullptr; // none: the shared engine
    LocalEngine::ModelState m_state;
    bool m_isDownloading = false;
    std::optional<QString> m_lastError;
    bool m_offlineLoadingSnapshot = false;
    bool m_isReadySnapshot = false;
};

} // namespace murmela
