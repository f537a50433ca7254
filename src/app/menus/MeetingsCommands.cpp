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
    // Every window carries this bar, so the key works from each of them in the window's own
    // context: bound for the whole application in every bar, it was ambiguous and did nothing
    // once two windows were open.
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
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
