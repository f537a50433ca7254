#include "dictation/insertion/ClipboardMonitor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include "base/NotificationCenter.h"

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

QtPasteboard::QtPasteboard(ClipboardMonitor &monitor, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { m_monitor.takeChange(); });
}

void QtPasteboard::setText(const QString &text)
{
    auto write = [text] {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    if (QThread::currentThread() == thread())
        write();
    else
        QMetaObject::invokeMethod(this, write, Qt::BlockingQueuedConnection);
}

QString QtPasteboard::text()
{
    QString result;
    auto read = [&result] {
        if (auto *clipboard = QGuiApplication::clipboard())
            result = clipboard->text();
    };
    if (QThread::currentThread() == thread())
        read();
    else
        QMetaObject::invokeMethod(this, read, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace murmela
