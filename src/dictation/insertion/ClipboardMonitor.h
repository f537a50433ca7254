#pragma once

#include <atomic>

#include <QObject>
#include <QString>

namespace murmela {

// The least of the clipboard history that insertion needs: the flag that keeps the application's
// own clipboard writes out of the history, and counting the use of an inserted entry.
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

    /// Counts one use of the history entry `entryId`; the clipboard history overrides it and
    /// stores the count off the main thread (true: taken, not yet stored). The stand-in has no
    /// history to count in: false.
    virtual bool bumpUseCount(const QString &entryId);

    /// Called by the clipboard's change notification: true when the change is to be recorded.
    bool takeChange();

Q_SIGNALS:
    /// A change of the clipboard passed by (ignored: our own write).
    void changeSeen(bool ignored);
};

} // namespace murmela
