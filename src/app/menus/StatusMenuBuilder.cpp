#include "app/menus/StatusMenuBuilder.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QMenu>
#include <QStringList>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/DelegateAction.h"
#include "app/menus/MenuBarCompactLayout.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/menus/MenuBarIA.h"
#include "app/menus/SectionShortcutMap.h"
#include "app/self/SelfSectionsInstall.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::t;

namespace {

QString oneOrZero(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// What a menu shows, item by item and down its submenus: what the panel draws, and what each
// item acts on.
QString shownItems(const QMenu &menu)
{
    QString shown = oneOrZero(menu.toolTipsVisible());
    for (const QAction *action : menu.actions()) {
        shown += u'\n';
        if (action->isSeparator()) {
            shown += u'-';
            continue;
        }
        const QFont font = action->font();
        shown
            += QStringList {action->text(), action->data().toString(), action->toolTip(), action->shortcut().toString(),
                oneOrZero(action->isEnabled()), oneOrZero(action->isVisible()), oneOrZero(action->isCheckable()),
                oneOrZero(action->isChecked()), oneOrZero(action->actionGroup() != nullptr),
                oneOrZero(!action->icon().isNull()), oneOrZero(font.bold()), QString::number(font.pointSizeF())}
                   .join(u'\x1f');
        if (const QMenu *submenu = action->menu())
            shown += u'{' + shownItems(*submenu) + u'}';
    }
    return shown;
}

void fill(QMenu &menu, AppDelegate &app);

QString keyFields(const HotkeyBinding &binding)
{
    return QString::number(binding.keyCode) + u'|' + QString::number(binding.modifiers);
}

} // namespace

QString StatusMenuSignature::menuHotkeyBindingSignature(const AppConfig &config)
{
    const HotkeyBinding binding = effectiveDictationHotkey(config);
    return QStringList {toRaw(binding.kind), QString::number(binding.keyCode), QString::number(binding.modifiers),
        binding.trigger == HotkeyTrigger::Tap ? QStringLiteral("tap") : QStringLiteral("hold")}
        .join(u'|');
}

QString StatusMenuSignature::actionShortcutsSignature(const AppConfig &config)
{
    return QStringList {config.handsFreeEnabled ? QStringLiteral("true") : QStringLiteral("false"),
        keyFields(config.handsFreeHotkey.value_or(AppConfig::defaultHandsFreeHotkey())),
        keyFields(config.pasteLastHotkey.value_or(AppConfig::defaultPasteLastHotkey())),
        keyFields(config.cancelHotkey.value_or(AppConfig::defaultCancelHotkey()))}
        .join(u'|');
}

QString StatusMenuSignature::statusMenuSignature(const StatusMenuInputs &inputs)
{
    return QStringList {oneOrZero(inputs.loggedIn), inputs.email, inputs.accountDetail, toRaw(inputs.config.engineMode),
        menuHotkeyBindingSignature(inputs.config), actionShortcutsSignature(inputs.config), toRaw(inputs.language),
        oneOrZero(inputs.config.cloudHistorySync), oneOrZero(inputs.config.notesStorage == NotesStorage::CloudSync),
        oneOrZero(inputs.launchAtLogin), oneOrZero(inputs.shouldPromptUpdate), inputs.latestVersion.value_or(QString()),
        inputs.briefSummary.value_or(QString())}
        .join(u'|');
}

std::unique_ptr<QMenu> StatusMenuBuilder::build(AppDelegate &app)
{
    auto menu = std::make_unique<QMenu>();
    populate(*menu, app);
    return menu;
}

void StatusMenuBuilder::populate(QMenu &menu, AppDelegate &app)
{
    // Every rebuild gives the items new ids on the panel's D-Bus menu, and a click the panel sends
    // with an id it read before is dropped: the menu is rebuilt only when what it shows changed
    // (the start settling renews it several times with the same items).
    QMenu fresh;
    fill(fresh, app);
    if (shownItems(fresh) == shownItems(menu))
        return;
    // The panel's click reaches its action queued after the D-Bus call: deleted at once by a
    // rebuild in between, the action would drop the click. So the old items leave the menu now
    // and are deleted once the queued calls have run.
    for (QAction *action : menu.actions()) {
        menu.removeAction(action);
        if (action->parent() == &menu)
            action->deleteLater();
    }
    for (QMenu *submenu : menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    fill(menu, app);
}

namespace {

void fill(QMenu &menu, AppDelegate &app)
{
    const AppUpdateChecker &updates = AppUpdateChecker::shared();
    if (updates.shouldPromptUpdate() && updates.latestVersion()) {
        MenuBarIA::actionItem(menu,
            AppLanguageStore::fillPlaceholders(t(u"menu.updateAvailable"), {*updates.latestVersion()}),
            [] { AppUpdateChecker::shared().openDownload(); });
        menu.addSeparator();
    }
    const AppConfig &config = app.configStore().config();
    // The key the desktop bound, or what it left and what works instead.
    MenuBarIA::disabledItem(menu,
        DesktopShortcutOffer::shared().trayLine(
            effectiveDictationHotkey(config).displayName(), engineLabel(config.engineMode)));
    // The Self glances; without a cached summary they add nothing.
    appendSelfGlanceItems(menu, app);
    MenuBarCompactLayout::appendAccountRoot(menu, app);
    menu.addSeparator();
    MenuBarCompactLayout::appendDictationItems(*MenuBarIA::submenu(menu, t(u"menu.dictation.title")), app, false);
    const SectionShortcutMap shortcuts = SectionShortcutMap::statusMenu();
    MenuBarCompactLayout::appendGroupedSections(*MenuBarIA::submenu(menu, t(u"menu.sections.title")), shortcuts);
    MenuBarCompactLayout::appendToolsItems(*MenuBarIA::submenu(menu, t(u"menu.open.tools")), app, shortcuts, false);
    MenuBarCompactLayout::appendSettingsItems(*MenuBarIA::submenu(menu, t(u"menu.settings.title")), app, shortcuts);
    MenuBarDynamicMenus::appendHelp(*MenuBarIA::submenu(menu, t(u"menu.help.title")), app);
    menu.addSeparator();
    MenuBarIA::actionItem(menu, t(u"menu.quit"), onApp(app, [](AppDelegate &delegate) { delegate.quit(); }));
}

} // namespace

} // namespace murmela
