#include "app/menus/NotesCommands.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "app/menus/MenuBarIA.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

namespace {

const QKeySequence kPaletteKey(Qt::CTRL | Qt::Key_K);

// Text fields claim Ctrl+K (delete to the end of the line) before any shortcut sees it, so the
// palette key would work everywhere but where the user types. The key goes to the menu instead.
class PaletteKeyFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (QKeySequence(key->keyCombination()) == kPaletteKey) {
                key->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void takePaletteKeyFromTextFields()
{
    static QPointer<PaletteKeyFilter> filter;
    if (filter || !qApp)
        return;
    filter = new PaletteKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

QMenu *NotesCommands::append(QMenuBar &bar, NavigationOrchestrator &orchestrator)
{
    AppLanguageStore &language = AppLanguageStore::shared();
    auto *menu = new QMenu(language.t(u"notes.title"), &bar);
    bar.addMenu(menu);
    QPointer<NavigationOrchestrator> target(&orchestrator);
    const auto add = [&](QStringView key, const char *command, const QKeySequence &shortcut) {
        QAction *item = MenuBarIA::actionItem(*menu, language.t(key), [target, command] {
            if (target)
                dispatch(QString::fromLatin1(command), *target);
        });
        item->setShortcut(shortcut);
    };
    // This desktop's Ctrl stands where the Command key would; plain Ctrl+N and Ctrl+F stay free.
    add(u"notes.newNote", kNewCommand, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    add(u"notes.search", kSearchCommand, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    menu->addSeparator();
    add(u"notes.inspector.title", kInspectorCommand, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    menu->addSeparator();
    add(u"notes.commandPalette.title", kCommandPalette, kPaletteKey);
    takePaletteKeyFromTextFields();
    return menu;
}

void NotesCommands::dispatch(const QString &name, NavigationOrchestrator &orchestrator)
{
    orchestrator.navigate(NavigationSection::Notes, std::nullopt);
    // A refused navigation leaves the section it stayed in active and its alert shown; a command
    // posted then would act on a notes window the user did not get to.
    if (orchestrator.activeSection() != NavigationSection::Notes)
        return;
    QTimer::singleShot(0, qApp, [name] { NotificationCenter::shared().post(name); });
}

} // namespace murmela
