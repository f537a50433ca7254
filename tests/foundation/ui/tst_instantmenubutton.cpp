#include <QAccessible>
#include <QMenu>
#include <QTest>

#include "foundation/ui/InstantMenuButton.h"
#include "support/TestMain.h"

using namespace murmela;

// A screen reader's press on a button that opens its menu at once opens that menu, and is
// answered while the menu stays open (no nested event loop holds the answer back). A plain tool
// button of that mode offers only "show menu", which does nothing.
class TestInstantMenuButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pressOpensTheMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("press") << QAccessibleActionInterface::pressAction();
        QTest::newRow("show menu") << QAccessibleActionInterface::showMenuAction();
    }

    void pressOpensTheMenu()
    {
        QFETCH(QString, action);
        InstantMenuButton button;
        button.setText(QStringLiteral("&Export"));
        auto *menu = new QMenu(&button);
        menu->addAction(QStringLiteral("Markdown"));
        button.setMenu(menu);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.popupMode(), QToolButton::InstantPopup);

        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(access && access->actionInterface());
        QCOMPARE(access->role(), QAccessible::ButtonMenu);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Export"));
        QVERIFY(access->state().hasPopup);
        QCOMPARE(access->actionInterface()->actionNames().first(), QAccessibleActionInterface::pressAction());
        access->actionInterface()->doAction(action);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->geometry().top() >= button.mapToGlobal(QPoint(0, button.height())).y()
            || menu->geometry().bottom() <= button.mapToGlobal(QPoint(0, 0)).y());
        menu->close();

        button.setEnabled(false);
        QVERIFY(access->actionInterface()->actionNames().isEmpty());
        access->actionInterface()->doAction(action);
        QVERIFY(!menu->isVisible());
    }

    // Qt's own interface for the same button, the fault the class is there for.
    void aPlainButtonOffersOnlyShowMenu()
    {
        QToolButton plain;
        plain.setPopupMode(QToolButton::InstantPopup);
        plain.setMenu(new QMenu(&plain));
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&plain);
        QVERIFY(access && access->actionInterface());
        QCOMPARE(access->actionInterface()->actionNames(), QStringList {QAccessibleActionInterface::showMenuAction()});
        access->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(!plain.menu()->isVisible());
    }
};

MURMELA_TEST_MAIN(TestInstantMenuButton)
#include "tst_instantmenubutton.moc"
