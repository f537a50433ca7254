/*
 * Keeps the id and window number of the latest external application seen in front, and works out
 * from them where a paste should go. install() seeds the pair and then subscribes to activations;
 * recordIfExternal() drops this application's own windows, so the last outside target survives a
 * click into them. The pair is written and read under one mutex, each getter locking for itself.
 */
#include "dictation/insertion/PasteTargetTracker.h"

namespace murmela {

PasteTargetTracker::PasteTargetTracker(ApplicationWorkspace &workspace, QString ownAppId, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_ownAppId(std::move(ownAppId))
{
}

void PasteTargetTracker::install()
{
    if (m_installed)
        return;
    m_installed = true;
    recordIfExternal(m_workspace.frontmost());
    connect(&m_workspace, &ApplicationWorkspace::applicationActivated, this,
        [this](const RunningApplication &app) { recordIfExternal(app); });
}

bool PasteTargetTracker::isExternal(const std::optional<QString> &appId) const
{
    if (!appId || appId->isEmpty() || *appId == QLatin1String("unknown"))
        return false;
    // With an empty own id nothing can be excluded, so any known id counts as external.
    return m_ownAppId.isEmpty() || appId->compare(m_ownAppId, Qt::CaseInsensitive) != 0;
}

std::optional<QString> PasteTargetTracker::resolve(const std::optional<QString> &appId) const
{
    if (isExternal(appId))
        return appId;
    // Tested again because nothing is stored until a first external application has been recorded.
    if (const auto last = lastExternalBundleId(); isExternal(last))
        return last;
    if (const auto front = m_workspace.frontmost(); front && isExternal(front->appId))
        return front->appId;
    return std::nullopt;
}

std::optional<QString> PasteTargetTracker::lastExternalBundleId() const
{
    std::lock_guard lock(m_mutex);
    return m_lastExternalBundleId;
}

std::optional<qint64> PasteTargetTracker::lastExternalWindowNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_lastExternalWindowNumber;
}

void PasteTargetTracker::recordIfExternal(const std::optional<RunningApplication> &app)
{
    if (!app || !isExternal(app->appId))
        return;
    std::lock_guard lock(m_mutex);
    m_lastExternalBundleId = app->appId;
    // The window that became active is the focused one at that moment.
    m_lastExternalWindowNumber = app->windowId;
}

} // namespace murmela

#include "moc_PasteTargetTracker.cpp"
