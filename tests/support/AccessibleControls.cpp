/*
 * Inspects and drives the application's widgets from inside its own process, through Qt's
 * accessibility interfaces and simulated mouse events. A test finds an element in the accessible
 * tree, may rest the pointer on it, and passes a click or an action to land as the trigger. A
 * timer in land waits for the press to end, records the visible widgets as text and closes what
 * opened. The text is put in a fixed window order so that two readings can be compared.
 */
#include "support/AccessibleControls.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace murmela::test {

namespace {

// Walks depth first. An invisible node ends its branch, so nothing below it is reported.
void collectUnnamed(QAccessibleInterface *node, QStringList &found)
{
    if (!node || node->state().invisible)
        return;
    const bool acts = node->actionInterface() && !node->actionInterface()->actionNames().isEmpty();
    const QString name = node->text(QAccessible::Name).trimmed();
    // Matches words joined by dots that start with lowercase letters: "readme.txt" counts as a
    // key, "Save file" and "v1.2" do not.
    static const QRegularExpression key(QStringLiteral("^[a-z]+(\\.[a-zA-Z]+)+$"));
    // A node with the Client role is not reported itself, but its children are still visited
    // below.
    if (acts && node->role() != QAccessible::Client && (name.isEmpty() || key.match(name).hasMatch()))
        found.append(QString::number(int(node->role())) + u' ' + name + u' '
            + (node->object() ? QString::fromLatin1(node->object()->metaObject()->className()) + u' '
                        + node->object()->objectName()
                              : QString()));
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), found);
}

// A ticked box named wrapBox with the text Wrap gives "QCheckBox wrapBox Wrap [x]".
QString widgetLine(const QWidget *widget)
{
    QString line = QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        line += u' ' + button->text();
        if (button->isCheckable())
            line += button->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    } else if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        line += u' ' + label->text();
    } else if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
        line += u' ' + field->text();
    } else if (const auto *list = qobject_cast<const QAbstractItemView *>(widget)) {
        // A view may have no model yet. Only rows directly under the root index are counted, not
        // nested ones.
        if (list->model())
            line += QStringLiteral(" rows %1").arg(list->model()->rowCount(list->rootIndex()));
    } else if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
        for (const QAction *action : menu->actions())
            line += u' ' + action->text();
    }
    return line;
}

// A button held down by an animated click that has not landed yet; a menu's button stays down
// while its menu is open, which is a landing of its own.
bool aPressIsUnderway()
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        return button && button->isVisible() && button->isDown();
    });
}

void closeWhatOpened()
{
    // Closing one popup or dialog can uncover another, hence the loop. A widget may also refuse to
    // close, so it gives up after eight rounds.
    for (int guard = 0; guard < 8; ++guard) {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        else if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        else
            return;
    }
}

} // namespace

QStringList unnamedControls(QAccessibleInterface *root)
{
    QStringList found;
    collectUnnamed(root, found);
    return found;
}

QAccessibleInterface *findAccessible(
    QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *)> &matches)
{
    // Checked before matches is called, so the predicate gets only non-null, visible elements.
    if (!root || root->state().invisible)
        return nullptr;
    if (matches(root))
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(root->child(i), matches))
            return found;
    }
    return nullptr;
}

QStringList shownState()
{
    // Each window keeps its lines together, so the sort below moves whole windows and leaves the
    // widget order inside them alone.
    QList<QStringList> windows;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QStringList lines {widgetLine(window)};
        // The search is recursive and includes dialogs that have this window as parent, so a
        // visible one is listed here and again as a window of its own.
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->isVisible())
                lines.append(QStringLiteral("  ") + widgetLine(widget));
        }
        windows.append(lines);
    }
    // The application keeps its windows in no order of its own.
    std::sort(windows.begin(), windows.end());
    QStringList all;
    for (const QStringList &lines : std::as_const(windows))
        all += lines;
    return all;
}

Landing land(const std::function<void()> &trigger)
{
    Landing landing;
    // Stays false while trigger is still running, for example inside the loop of a menu it opened.
    // That is how answeredFirst tells the two cases apart.
    bool returned = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (aPressIsUnderway())
            return;
        // Stopped first, so that events handled while things close cannot start a second reading.
        poll.stop();
        landing.shown = shownState();
        landing.answeredFirst = returned;
        landing.landed = true;
        // Must come after the reading. Closing a menu or dialog also ends its nested loop, which
        // lets a blocked trigger return.
        closeWhatOpened();
    });
    // Started before the trigger, which may not return until the timer has closed what it opened.
    poll.start();
    trigger();
    returned = true;
    // After five seconds without a landing, landed stays false and shown stays empty.
    if (!QTest::qWaitFor([&] { return landing.landed; }, 5000))
        closeWhatOpened();
    return landing;
}

namespace {

// Where in `window` the pointer goes for `element`: the widget there and the point in it.
std::pair<QWidget *, QPoint> spotOf(QWidget *window, QAccessibleInterface *element)
{
    if (!window || !element)
        return {nullptr, {}};
    const QPoint at = element->rect().center();
    // childAt gives null where no child covers the point, and the window itself then takes the
    // event.
    QWidget *target = window->childAt(window->mapFromGlobal(at));
    if (!target)
        target = window;
    return {target, target->mapFromGlobal(at)};
}

} // namespace

bool pointAt(QWidget *window, QAccessibleInterface *element)
{
    const auto [target, local] = spotOf(window, element);
    if (!target)
        return false;
    QTest::mouseMove(target, local);
    return true;
}

bool clickOn(QWidget *window, QAccessibleInterface *element)
{
    const auto [target, local] = spotOf(window, element);
    if (!target)
        return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    return true;
}

bool actOn(QAccessibleInterface *element)
{
    if (!element || !element->actionInterface() || element->actionInterface()->actionNames().isEmpty())
        return false;
    // The true returned below means the action was requested, not that it changed anything.
    element->actionInterface()->doAction(element->actionInterface()->actionNames().constFirst());
    return true;
}

} // namespace murmela::test
