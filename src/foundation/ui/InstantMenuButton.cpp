#include "foundation/ui/InstantMenuButton.h"

#include <QAccessibleWidget>
#include <QMenu>
#include <QScreen>

namespace murmela {

namespace {

class Access final : public QAccessibleWidget
{
public:
    explicit Access(InstantMenuButton *button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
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
        if (!button()->isEnabled() || !button()->menu())
            return {};
        return {pressAction(), showMenuAction()};
    }

    void doAction(const QString &name) override
    {
        if ((name == pressAction() || name == showMenuAction()) && button()->isEnabled())
            button()->popUpMenu();
    }

private:
    InstantMenuButton *button() const { return static_cast<InstantMenuButton *>(widget()); }
};

QAccessibleInterface *accessFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String(InstantMenuButton::staticMetaObject.className()))
        return nullptr;
    return new Access(static_cast<InstantMenuButton *>(object));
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
    QMenu *shown = menu();
    if (!shown || shown->isVisible())
        return;
    const int height = shown->sizeHint().height();
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen *display = screen(); display && at.y() + height > display->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, -height));
    shown->popup(at);
}

} // namespace murmela

#include "moc_InstantMenuButton.cpp"
