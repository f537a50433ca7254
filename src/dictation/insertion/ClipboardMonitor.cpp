#include "dictation/insertion/ClipboardMonitor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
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

void QtPasteboard::onOwnThread(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void QtPasteboard::setText(const QString &text)
{
    onOwnThread([text] {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
}

QString QtPasteboard::text()
{
    QString result;
    onOwnThread([&result] {
        if (auto *clipboard = QGuiApplication::clipboard())
            result = clipboard->text();
    });
    return result;
}

PasteboardContents QtPasteboard::contents()
{
    PasteboardContents result;
    onOwnThread([&result] {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data)
            return;
        for (const QString &format : data->formats())
            result.formats.append({format, data->data(format)});
    });
    return result;
}

void QtPasteboard::setContents(const PasteboardContents &contents)
{
    onOwnThread([&contents] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        if (contents.formats.isEmpty()) {
            clipboard->clear();
            return;
        }
        auto *data = new QMimeData;
        for (const auto &[format, bytes] : contents.formats)
            data->setData(format, bytes);
        clipboard->setMimeData(data);
    });
}

} // namespace murmela
