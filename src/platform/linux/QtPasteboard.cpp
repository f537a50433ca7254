#include "platform/linux/QtPasteboard.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include "base/MurmelaLog.h"
#include "platform/linux/WaylandClipboard.h"
#include "platform/linux/X11SelectionOwner.h"

namespace murmela {

namespace {

constexpr qint64 kEchoMs = 2000;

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
    // Our write to the Wayland clipboard comes back as a change of XWayland's, made by the
    // compositor: the first change until this deadline (monotonic ms) is that echo.
    std::optional<qint64> echoBefore;

    void expectEcho(bool expected)
    {
        const QMutexLocker lock(&mutex);
        echoBefore = expected ? std::optional<qint64>(QDeadlineTimer(kEchoMs).deadline()) : std::nullopt;
    }

    // A write to the Wayland clipboard, its echo expected from before it starts (it may come
    // before wl-copy returns) and no longer once it failed.
    void writeWayland(const std::function<bool()> &write)
    {
        expectEcho(true);
        if (!write()) {
            expectEcho(false);
            MurmelaLog::error(QStringLiteral("Wayland clipboard: not written, only XWayland's clipboard was"));
        }
    }

    void count()
    {
        const qint64 change = ++changes;
        const QMutexLocker lock(&mutex);
        const bool echo = echoBefore && QDeadlineTimer::current().deadline() < *echoBefore;
        if (!writing && echo)
            echoBefore.reset();
        if (!writing && !echo)
            return;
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

// The executable's name of a process, from /proc; empty when it is gone.
QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

// The owner's application: its WM_CLASS class, else its process's name, named by the desktop
// file that has it. Names are kept, as desktop files are read for each new one.
struct QtPasteboard::Owners
{
    QMutex mutex;
    std::unique_ptr<X11SelectionOwner> selection;
    bool opened = false;
    QHash<QString, QString> names;

    std::optional<SourceApplication> current()
    {
        const QMutexLocker lock(&mutex);
        if (!opened) {
            opened = true;
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                selection = std::make_unique<X11SelectionOwner>();
        }
        if (!selection)
            return std::nullopt;
        const std::optional<X11SelectionOwner::Window> window = selection->clipboardOwner();
        if (!window)
            return std::nullopt;
        const QString appId = !window->wmClass.isEmpty() ? window->wmClass
            : window->pid > 0                            ? processName(window->pid)
                                                         : QString();
        if (appId.isEmpty())
            return std::nullopt;
        auto known = names.constFind(appId);
        if (known == names.constEnd()) {
            const QStringList dirs = QStandardPaths::locateAll(
                QStandardPaths::GenericDataLocation, QStringLiteral("applications"), QStandardPaths::LocateDirectory);
            known = names.insert(appId, WorkspaceFrontmostApplication::desktopName(appId, dirs).value_or(appId));
        }
        return SourceApplication {appId, *known};
    }
};

QtPasteboard::QtPasteboard(QObject *parent)
    : QObject(parent)
    , m_owners(std::make_unique<Owners>())
{
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // Counted first, before any observer's connection, so that each observer sees its change.
    static std::once_flag counting;
    std::call_once(counting,
        [clipboard] { connect(clipboard, &QClipboard::dataChanged, clipboard, [] { changeLog().count(); }); });
}

QtPasteboard::~QtPasteboard() = default;

void QtPasteboard::observeChanges(std::function<void()> handler)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, std::move(handler));
}

std::optional<SourceApplication> QtPasteboard::owner()
{
    return m_owners->current();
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
    // Native Wayland applications read a clipboard of their own.
    if (WaylandClipboard::available())
        changeLog().writeWayland([&text] { return WaylandClipboard::copy(text); });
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
    if (!WaylandClipboard::available())
        return;
    // The text of what was there goes back to the Wayland clipboard too.
    const auto text = std::find_if(contents.formats.cbegin(), contents.formats.cend(),
        [](const auto &format) { return format.first.startsWith(QLatin1String("text/plain")); });
    if (contents.formats.isEmpty())
        changeLog().writeWayland([] { return WaylandClipboard::clear(); });
    else if (text != contents.formats.cend())
        changeLog().writeWayland([&text] { return WaylandClipboard::copy(QString::fromUtf8(text->second)); });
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

#include "moc_QtPasteboard.cpp"
