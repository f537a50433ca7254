// Renders the tray menu stand-in, a placeholder window and the accessibility alert and saves them as PNG:
// QT_QPA_PLATFORM=offscreen build/src/app/murmela_shell_screenshots docs/screens
#include <QApplication>
#include <QDir>
#include <QMenu>

#include <QMessageBox>

#include "app/AccessibilityAlert.h"
#include "app/AppDelegate.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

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
    ok &= murmela::test::saveScreenshot(*menu, folder, QStringLiteral("tray-menu"));

    QWidget *mind = delegate.windows().open(murmela::WindowSlot::Mind);
    mind->resize(720, 420);
    ok &= murmela::test::saveScreenshot(*mind, folder, QStringLiteral("placeholder-window"));

    QMessageBox *alert = murmela::showAccessibilityRetoggleAlert();
    ok &= murmela::test::saveScreenshot(*alert, folder, QStringLiteral("accessibility-regrant-alert"));
    alert->close();
    return ok ? 0 : 1;
}
