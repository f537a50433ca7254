/*
 * Sets and removes the dark title bar variant of a shown window through X11WindowThemeVariant and
 * reads it back, where an empty string stands for no variant.
 */
#include <QTest>
#include <QWindow>

#include "platform/linux/X11WindowThemeVariant.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestX11WindowThemeVariant : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // On an X11 window the title bar's variant is set and removed; elsewhere nothing is done.
    void setsAndRemovesTheDarkVariant()
    {
        QWindow window;
        window.resize(200, 100);
        window.show();
        // Showing the window creates its native counterpart, which the variant is attached to.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (QGuiApplication::platformName() != u"xcb"_s) {
            QVERIFY(!X11WindowThemeVariant::apply(&window, true));
            QCOMPARE(X11WindowThemeVariant::current(&window), QString());
            return;
        }
        QVERIFY(X11WindowThemeVariant::apply(&window, true));
        QCOMPARE(X11WindowThemeVariant::current(&window), u"dark"_s);
        // Removing also returns true: the result tells whether the request was carried out, not
        // whether dark is on. A null window, below, gives false.
        QVERIFY(X11WindowThemeVariant::apply(&window, false));
        QCOMPARE(X11WindowThemeVariant::current(&window), QString());
        QVERIFY(!X11WindowThemeVariant::apply(nullptr, true));
    }
};

MURMELA_TEST_MAIN(TestX11WindowThemeVariant)
#include "tst_x11windowthemevariant.moc"
