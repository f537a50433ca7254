#include "app/menus/MindCommands.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "app/menus/MenuBarIA.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

QMenu *MindCommands::append(QMenuBar &bar, NavigationOrchestrator &orchestrator)
{
    AppLanguageStore &language = AppLanguageStore::shared();
    auto *menu = new QMenu(language.t(u"mind.title"), &bar);
    bar.addMenu(menu);
    QPointer<NavigationOrchestrator> target(&orchestrator);
    const auto add = [&](QStringView key, const char *command, const QKeySequence &shortcut) {
        QAction *item = MenuBarIA::actionItem(*menu, language.t(key), [target, command] {
            if (target)
                dispatch(command, *target);
        });
        // In the window's own context, as the meeting's key (see MeetingsCommands::append).
        item->setShortcut(shortcut);
    };
    add(u"mind.newNotebook", kNewNotebookCommand, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    add(u"mind.addSources.button", kAddSourcesCommand, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    return menu;
}

void MindCommands::dispatch(const char *name, NavigationOrchestrator &orchestrator)
{
    orchestrator.navigate(NavigationSection::Mind, std::nullopt);
    // Posted even when the section left refused: the Mind window that is open then acts on it.
    const QString command = QString::fromLatin1(name);
    QTimer::singleShot(0, qApp, [command] { NotificationCenter::shared().post(command); });
}

} // namespace murmela
