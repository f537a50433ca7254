#include "dictation/insertion/ClipboardMonitor.h"

namespace murmela {

namespace {

ClipboardMonitor *g_installed = nullptr;

} // namespace

ClipboardMonitor::ClipboardMonitor(QObject *parent)
    : QObject(parent)
{
}

ClipboardMonitor::~ClipboardMonitor()
{
    if (g_installed == this)
        g_installed = nullptr;
}

ClipboardMonitor &ClipboardMonitor::shared()
{
    if (g_installed)
        return *g_installed;
    static ClipboardMonitor fallback;
    return fallback;
}

void ClipboardMonitor::setShared(ClipboardMonitor *monitor)
{
    g_installed = monitor;
}

bool ClipboardMonitor::bumpUseCount(const QString &entryId)
{
    Q_UNUSED(entryId);
    return false;
}

bool ClipboardMonitor::takeChange()
{
    const bool ignored = ignoreNextChange.exchange(false);
    Q_EMIT changeSeen(ignored);
    return !ignored;
}

} // namespace murmela

#include "moc_ClipboardMonitor.cpp"
