// Renders the tray menu stand-in and a placeholder window and saves them as PNG:
// QT_QPA_PLATFORM=offscreen build/src/app/murmela_shell_screenshots docs/screens
#include <QApplication>
#include <QDir>
#include <QMenu>

#include "app/AppDelegate.h"
#include "support/TempHome.h"

namespace {

bool save(QWidget &widget, const QString &folder, const QString &name)
{
    widget.ensurePolished();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(path);
    qInfo("%s %dx%d %s", qPrintable(path), widget.width(), widget.height(), saved ? "saved" : "FAILED");
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    murmela::test::TempHome home;
    murmela::AppDelegate delegate({});

    bool ok = true;
    const auto menu = delegate.buildStatusMenu();
    menu->adjustSize();
    ok &= save(*menu, folder, QStringLiteral("tray-menu"));

    QWidget *mind = delegate.windows().open(murmela::WindowSlot::Mind);
    mind->resize(720, 420);
    ok &= save(*mind, folder, QStringLiteral("placeholder-window"));
    return ok ? 0 : 1;
}
