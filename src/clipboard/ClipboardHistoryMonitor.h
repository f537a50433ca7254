#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardEntry.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class ClipboardDatabase;
class FrontmostApplication;
class Pasteboard;

// The capture side of the clipboard history: every 0.75 s it looks at the clipboard's change
// count and records a new plain-text copy, with the application it came from, then applies
// retention and posts "murmela.clipboardDidChange". Own writes (known to the pasteboard by change
// number) are skipped; capture off and private mode leave the change count where it was.
class ClipboardHistoryMonitor final : public QObject
{
    Q_OBJECT

public:
    using ConfigProvider = std::function<AppConfig()>;

    static constexpr int kPollMilliseconds = 750;
    // A clipboard offering this format with the value "secret" holds a password.
    static const QString kPasswordHintFormat;
    // WM_CLASS classes (lower case) of password managers.
    static const QSet<QString> &passwordManagerClasses();
    static bool isPasswordManager(const std::optional<QString> &appClass);

    ClipboardHistoryMonitor(Pasteboard &pasteboard, FrontmostApplication *frontmost, ClipboardDatabase &database,
        QObject *parent = nullptr);
    ~ClipboardHistoryMonitor() override;

    // Without a provider the monitor does nothing.
    void setConfigProvider(ConfigProvider provider);
    // Starts polling from the clipboard's current change; a second call does nothing.
    void start();
    bool isStarted() const { return m_timer.isActive(); }
    qint64 lastChangeCount() const { return m_lastChangeCount; }

    // One tick of the timer.
    void poll();

Q_SIGNALS:
    // A copy was stored (new or refreshed entry), after retention.
    void captured(const murmela::ClipboardEntry &entry);

private:
    QCoro::Task<void> record(QString text, std::optional<QString> bundle, std::optional<QString> name, bool sensitive,
        int maxItems, int retentionDays);
    bool marksSecret();

    Pasteboard &m_pasteboard;
    FrontmostApplication *m_frontmost;
    ClipboardDatabase &m_database;
    ConfigProvider m_config;
    QTimer m_timer;
    qint64 m_lastChangeCount = 0;
    // A capture is on its way to the database; the next tick waits for it.
    bool m_recording = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
