#pragma once

#include <memory>

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"

namespace murmela::test {

// GNOME 43 as a test desktop beside the one the test program runs on: `gnome-shell --headless`
// on a virtual monitor with its Xwayland, the desktop portal with GNOME's backend (which has no
// GlobalShortcuts), and a session and a system bus of their own (the shell asks the system bus for
// logind and finds none there). The shell's headless form shows no notices, so a stand-in takes
// them, with their buttons. The shell keeps its settings and data in the desktop's folder, and its
// portal starts once the shell says it is ready. A remote desktop session of the shell's own gives
// its seat a keyboard, so that a Wayland window can take the focus, as on a person's desktop.
// While it lives, DBUS_SESSION_BUS_ADDRESS points at its bus; what was started before keeps its own.
class GnomeDesktop final
{
public:
    GnomeDesktop(); // starts it all
    ~GnomeDesktop();

    GnomeDesktop(const GnomeDesktop &) = delete;
    GnomeDesktop &operator=(const GnomeDesktop &) = delete;

    // Empty once everything answers, else which part did not.
    QString errorString() const { return m_error; }
    // The variables a program of this desktop's session runs with.
    QMap<QString, QString> environment() const { return m_environment; }
    // The notices sent to the desktop.
    QList<FakeNotificationService::Notification> notices() const { return m_notices.received(); }
    // What a native Wayland application (wl-paste) reads from the clipboard; in parentheses why
    // it read nothing.
    QString waylandClipboard() const;
    // The user presses the button `key` of the notice at `index` of notices().
    void pressNotice(qsizetype index, const QString &key) { m_notices.press(index, key); }

private:
    bool startShell();
    bool startPortal();
    bool addKeyboard();
    bool waitForName(const QString &name, const QProcess &process);
    QProcessEnvironment processEnvironment() const;

    QTemporaryDir m_root;
    DBusSession m_systemBus;
    DBusSession m_sessionBus;
    FakeNotificationService m_notices;
    QMap<QString, QString> m_environment;
    QProcess m_shell;
    QByteArray m_shellOutput;
    int m_readySocket = -1;
    QProcess m_permissionStore;
    QProcess m_portalGnome;
    QProcess m_portal;
    QString m_error;
};

} // namespace murmela::test
