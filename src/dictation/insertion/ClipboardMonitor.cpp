#include "dictation/insertion/ClipboardMonitor.h"

#include <mutex>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMutex>
#include <QThread>

#include "base/NotificationCenter.h"

namespace murmela {

namespace {

ClipboardMonitor *g_installed = nullptr;

// The clipboard's changes in this process, and which of them our own writes made. Our clipboard
// announces its change inside the write, so a write is known by its change number and a user's
// copy right after it is a change of its own.
struct ChangeLog
{
    std::atomic<qint64> changes {0};
    // Set on the application object's thread while one of our writes runs.
    bool writing = false;
    QMutex mutex;
    QList<qint64> own;

    void count()
    {
        const qint64 change = ++changes;
        if (!writing)
            return;
        const QMutexLocker lock(&mutex);
        own.append(change);
        if (own.size() > 32)
            own.removeFirst();
    }
};

ChangeLog &changeLog()
{
    static ChangeLog log;
    return log;
}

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
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    static std::once_flag counting;
    std::call_once(counting,
        [clipboard] { connect(clipboard, &QClipboard::dataChanged, clipboard, [] { changeLog().count(); }); });
    connect(clipboard, &QClipboard::dataChanged, this, [this] { m_monitor.takeChange(); });
}

qint64 QtPasteboard::changeCount()
{
    return changeLog().changes.load();
}

bool QtPasteboard::isOwnChange(qint64 change)
{
    ChangeLog &log = changeLog();
    const QMutexLocker lock(&log.mutex);
    return log.own.contains(change);
}

void QtPasteboard::writeOwn(const std::function<void()> &write)
{
    onOwnThread([&write] {
        changeLog().writing = true;
        write();
        changeLog().writing = false;
    });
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
    writeOwn([&text] {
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
    writeOwn([&contents] {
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

QStringList QtPasteboard::formats()
{
    QStringList result;
    onOwnThread([&result] {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr)
            result = data->formats();
    });
    return result;
}

QByteArray QtPasteboard::data(const QString &format)
{
    QByteArray result;
    onOwnThread([&result, &format] {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr)
            result = data->data(format);
    });
    return result;
}

} // namespace murmela
