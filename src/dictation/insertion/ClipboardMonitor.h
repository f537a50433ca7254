#pragma once

#include <atomic>
#include <functional>

#include <QObject>
#include <QString>

#include "platform/Pasteboard.h"

namespace murmela {

// The least of the clipboard history that insertion needs until the clipboard subsystem lands:
// the flag that keeps the application's own clipboard writes out of the history, and counting
// the use of an inserted entry.
class ClipboardMonitor : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardMonitor(QObject *parent = nullptr);
    ~ClipboardMonitor() override;

    static ClipboardMonitor &shared();
    static void setShared(ClipboardMonitor *monitor);

    /// Set before every write of our own; the next clipboard change clears it and is not recorded.
    std::atomic<bool> ignoreNextChange {false};

    /// Counts one use of the history entry `entryId`; the clipboard history overrides it (and
    /// posts "murmela.clipboardDidChange"). The stand-in has no history to count in: false.
    virtual bool bumpUseCount(const QString &entryId);

    /// Called by the clipboard's change notification: true when the change is to be recorded.
    bool takeChange();

Q_SIGNALS:
    /// A change of the clipboard passed by (ignored: our own write).
    void changeSeen(bool ignored);
};

// The clipboard through QClipboard, written on the thread of the application object (X11
// clipboards are served from there) whichever thread asks; changes reach the monitor.
class QtPasteboard final : public QObject, public Pasteboard
{
    Q_OBJECT

public:
    explicit QtPasteboard(ClipboardMonitor &monitor, QObject *parent = nullptr);

    void setText(const QString &text) override;
    QString text() override;
    PasteboardContents contents() override;
    void setContents(const PasteboardContents &contents) override;
    QStringList formats() override;
    QByteArray data(const QString &format) override;
    // Counted for the whole process: a write through any instance is our own.
    qint64 changeCount() override;
    bool isOwnChange(qint64 change) override;

private:
    void writeOwn(const std::function<void()> &write);

    // X11 clipboards are read and served on the application object's thread.
    void onOwnThread(const std::function<void()> &work);

    ClipboardMonitor &m_monitor;
};

} // namespace murmela
