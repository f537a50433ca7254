#include "app/menus/MeetingsCommands.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "app/menus/MenuBarIA.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "meetings/window/MeetingsWindowModel.h"

namespace murmela {

QMenu *MeetingsCommands::append(QMenuBar &bar, NavigationOrchestrator &orchestrator)
{
    AppLanguageStore &language = AppLanguageStore::shared();
    auto *menu = new QMenu(language.t(u"meetings.title"), &bar);
    bar.addMenu(menu);
    QPointer<NavigationOrchestrator> target(&orchestrator);
    QAction *start = MenuBarIA::actionItem(*menu, language.t(u"meetings.start"), [target] {
        if (target)
            dispatch(*target);
    });
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // The key works from every window of the application, not only the one with this bar.
    start->setShortcutContext(Qt::ApplicationShortcut);
    return menu;
}

void MeetingsCommands::dispatch(NavigationOrchestrator &orchestrator)
{
    orchestrator.navigate(NavigationSection::Meetings, std::nullopt);
    // Posted even when the section left refused: the Meetings window that is open then acts on it.
    QTimer::singleShot(
        0, qApp, [] { NotificationCenter::shared().post(QString::fromLatin1(MeetingsWindowModel::kStartCommand)); });
}

} // namespace murmela
