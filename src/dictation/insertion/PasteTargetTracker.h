#pragma once

#include <mutex>
#include <optional>

#include <QObject>

#include "platform/ApplicationWorkspace.h"

namespace murmela {

// Remembers the last external application that became frontmost, so that text lands there even
// when a window of this application took the focus meanwhile. An external application has a
// known id, not "unknown", other than this application's own. Follows activations on the main
// thread; resolve() may be called from the insertion's thread too.
class PasteTargetTracker final : public QObject
{
    Q_OBJECT

public:
    // `ownAppId` is this application's id; empty when it cannot be known.
    PasteTargetTracker(ApplicationWorkspace &workspace, QString ownAppId, QObject *parent = nullptr);

    /// Records the frontmost application and follows activations from now on.
    void install();

    bool isExternal(const std::optional<QString> &appId) const;
    /// The given id when external, else the last external application, else the frontmost one
    /// when external; none otherwise.
    std::optional<QString> resolve(const std::optional<QString> &appId) const;

    std::optional<QString> lastExternalBundleId() const;
    std::optional<qint64> lastExternalWindowNumber() const;
    QString ownAppId() const { return m_ownAppId; }
    ApplicationWorkspace &workspace() const { return m_workspace; }

private:
    void recordIfExternal(const std::optional<RunningApplication> &app);

    ApplicationWorkspace &m_workspace;
    QString m_ownAppId;
    bool m_installed = false;
    mutable std::mutex m_mutex;
    std::optional<QString> m_lastExternalBundleId;
    std::optional<qint64> m_lastExternalWindowNumber;
};

} // namespace murmela
