#pragma once

#include <functional>

#include <QString>
#include <QUrl>

namespace murmela {

// What the studio asks of the desktop: open an address in the browser, show a file in the file
// manager, put text on the clipboard. Tests replace the functions.
struct MindStudioDesktop
{
    std::function<void(const QUrl &)> openUrl;
    std::function<void(const QString &path)> revealFile;
    std::function<void(const QString &text)> copyText;

    // QDesktopServices, the session bus's FileManager1 (the folder opened where none answers) and
    // the system clipboard.
    static MindStudioDesktop &shared();
};

// Asks org.freedesktop.FileManager1 to show `path` selected; opens its folder when no file
// manager answers on the session bus.
void revealInFileManager(const QString &path);

} // namespace murmela
