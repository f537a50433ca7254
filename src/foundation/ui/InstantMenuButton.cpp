/*
 * Opens a button's menu without waiting for it to close, on a direct call and on an accessibility
 * action alike. Both entry points register a factory with QAccessible; it wraps a matching button
 * in an accessible object whose actions go through the same placing helper as popUpMenu. Push
 * buttons opt in through a dynamic property, which is read when the accessible object is made, so
 * the mark has to be set before then.
 */
#include "foundation/ui/InstantMenuButton.h"

#include <QAccessibleWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

namespace murmela {

namespace {

constexpr char kOpensAtOnce[] = "murmelaMenuOpensAtOnce";

void popUpUnder(QWidget *button, QMenu *shown)
{
    // Without a menu, or with the menu already up, a press changes nothing.
    if (!shown || shown->isVisible())
        return;
    const int height = shown->sizeHint().height();
    QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    // With 1079 as the last usable row, a button ending at 1000 and a menu 200 high reach 1200, so
    // the menu goes up: its top sits 200 above the button's top.
    if (const QScreen *display = button->screen(); display && at.y() + height > display->availableGeometry().bottom())
        at = button->mapToGlobal(QPoint(0, -height));
    shown->popup(at);
}

// A button with a menu (this tool button, or a push button marked for it), whose press and
// show-menu actions open the menu and return at once.
template <typename Button> class Access final : public QAccessibleWidget
{
public:
    explicit Access(Button *button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // A name set for accessibility wins; otherwise the label serves, less its mnemonic marks,
        // so "&Sort" reads "Sort".
        if (kind == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(u'&');
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = button()->menu() != nullptr;
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        // The same two conditions as in doAction, so an action is offered only when it would open
        // something.
        if (!button()->isEnabled() || !button()->menu())
            return {};
        return {pressAction(), showMenuAction()};
    }

    void doAction(const QString &name) override
    {
        if ((name == pressAction() || name == showMenuAction()) && button()->isEnabled())
            popUpUnder(button(), button()->menu());
    }

private:
    // The cast holds because accessFactory chooses the template argument by the object's class.
    Button *button() const { return static_cast<Button *>(widget()); }
};

QAccessibleInterface *accessFactory(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name first, then with those of its base classes.
    if (className == QLatin1String(InstantMenuButton::staticMetaObject.className()))
        return new Access<InstantMenuButton>(static_cast<InstantMenuButton *>(object));
    if (className == QLatin1String(QPushButton::staticMetaObject.className())
        && object->property(kOpensAtOnce).toBool())
        return new Access<QPushButton>(static_cast<QPushButton *>(object));
    // Null leaves the object to the other factories, so unmarked push buttons keep Qt's own
    // interface.
    return nullptr;
}

} // namespace

InstantMenuButton::InstantMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    // Installed once: the list of factories keeps each one a single time.
    QAccessible::installFactory(&accessFactory);
    setPopupMode(QToolButton::InstantPopup);
}

void InstantMenuButton::popUpMenu()
{
    popUpUnder(this, menu());
}

void InstantMenuButton::openMenuAtOnce(QPushButton *button)
{
    // Needed here too: a push button may be marked before any InstantMenuButton has been
    // constructed.
    QAccessible::installFactory(&accessFactory);
    button->setProperty(kOpensAtOnce, true);
}

} // namespace murmela

#include "moc_InstantMenuButton.cpp"
