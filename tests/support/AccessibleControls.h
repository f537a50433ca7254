#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

namespace murmela::test {

// The shown controls under `root` that take an action (a press, a toggle, a menu) and that a
// screen reader could not name: no name, or a symbol's or a text key's name ("arrow.up",
// "settings.hud.nudgeFine"). Each as "<role> <name> <object name>".
QStringList unnamedControls(QAccessibleInterface *root);

// The first shown element under `root` (itself included) that `matches`; null when none does.
QAccessibleInterface *findAccessible(
    QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *)> &matches);

// What the shown windows show, a line a widget: its class, object name, check, text and the rows
// of a list. Two runs of the same steps from the same start read the same.
QStringList shownState();

// What showed once a click or an accessible action landed.
struct Landing
{
    QStringList shown;
    // The action had returned by then: a screen reader's press is answered at once, not when the
    // menu it opened closes.
    bool answeredFirst = false;
    bool landed = false;
};

// Runs `trigger` (a click, an accessible action) and reads what shows once it has landed: an
// animated press ended, a menu's or a dialog's own loop entered. Menus and dialogs opened by it
// are closed afterwards, so the caller goes on.
Landing land(const std::function<void()> &trigger);

// Rests the pointer in the middle of what `element` covers in `window`: before a click, and
// before an accessible action, so both leave the same hover behind. It runs the event loop, so it
// goes before `land`, not in its trigger.
bool pointAt(QWidget *window, QAccessibleInterface *element);

// A left click in the middle of what `element` covers in `window`, where a pointer would go.
bool clickOn(QWidget *window, QAccessibleInterface *element);

// The element's first action: what a screen reader's default press does.
bool actOn(QAccessibleInterface *element);

} // namespace murmela::test
