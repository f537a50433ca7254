/*
 * Carries out the studio's requests to the desktop. shared() hands out one table of functions,
 * made on first use, whose reveal entry goes through revealInFileManager().
 */
#include "mind/ui/studio/MindStudioDesktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace murmela {

void revealInFileManager(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
        u"/org/freedesktop/FileManager1"_s, u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // ShowItems expects URIs, not paths, hence the full encoding: "a b.pdf" is sent as
    // "a%20b.pdf".
    call << QStringList {file.toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so the interface does not wait. No reply within 5000 ms counts as an error and
    // opens the folder.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (QDBusPendingReply<> reply = *watcher; reply.isError())
            QDesktopServices::openUrl(folder);
        // The watcher has no parent and must free itself, later because its own signal is still
        // being delivered.
        watcher->deleteLater();
    });
}

// Callers share one object: a function replaced through the reference stays replaced.
MindStudioDesktop &MindStudioDesktop::shared()
{
    static MindStudioDesktop desktop {[](const QUrl &url) { QDesktopServices::openUrl(url); },
        [](const QString &path) { revealInFileManager(path); },
        [](const QString &text) {
            if (QClipboard *clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                clipboard->setText(text);
            }
        }};
    return desktop;
}

} // namespace murmela
