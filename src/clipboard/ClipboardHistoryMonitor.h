#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardEntry.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class ClipboardDatabase;
class Pasteboard;

// The capture side of the clipboard history: at every change of the clipboard's owner the
// desktop reports it records the new plain-text copy, with the application that owns it, then
// applies retention and posts "murmela.clipboardDidChange". Copies made in quick succession are
// each taken, not only the last of a poll's interval. Own writes (known to the pasteboard by
// change number) are skipped; capture off and private mode leave the change count where it was.
class ClipboardHistoryMonitor final : public QObject
{
    Q_OBJECT

public:
    using ConfigProvider = std::function<AppConfig()>;

    // A clipboard offering this format with the value "secret" holds a password.
    static const QString kPasswordHintFormat;
    // WM_CLASS classes (lower case) of password managers.
    static const QSet<QString> &passwordManagerClasses();
    static bool isPasswordManager(const std::optional<QString> &appClass);
    // A copy of files: it offers their addresses (text/uri-list) and its text, when it has any
    // besides, is nothing but file:// addresses (Qt reads the list as text). Only plain text is
    // recorded, so it is not; a copied web link is.
    static bool isCopyOfFiles(const QStringList &formats, const QString &text);

    ClipboardHistoryMonitor(Pasteboard &pasteboard, ClipboardDatabase &database, QObject *parent = nullptr);
    ~ClipboardHistoryMonitor() override;

    // Without a provider the monitor does nothing.
    void setConfigProvider(ConfigProvider provider);
    // Starts watching from the clipboard's current change; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }
    qint64 lastChangeCount() const { return m_lastChangeCount; }
    // Captures taken from the clipboard and not yet stored (or refused) by the history.
    int capturesInFlight() const { return m_capturesInFlight; }

    // Looks at the clipboard: what each change notice runs, and the settings' save.
    void poll();

Q_SIGNALS:
    // A copy was stored (new or refreshed entry), after retention.
    void captured(const murmela::ClipboardEntry &entry);

private:
    QCoro::Task<void> record(QString text, std::optional<QString> bundle, std::optional<QString> name, bool sensitive,
        int maxItems, int retentionDays);
    bool marksSecret();

    Pasteboard &m_pasteboard;
    ClipboardDatabase &m_database;
    ConfigProvider m_config;
    bool m_started = false;
    qint64 m_lastChangeCount = 0;
    int m_capturesInFlight = 0;
    // A capture's write failed and the user was told; quiet until one is stored again.
    bool m_failureTold = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
