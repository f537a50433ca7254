#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include "dictation/hud/QtHUDScreens.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/hud/ui/HudLiveCaption.h"
#include "dictation/hud/ui/RecordingHUDHoverPanelWindow.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"
#include "platform/linux/X11PanelWindowSupport.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XTestKeyboard.h"
#include "support/DesktopSession.h"
#include "support/TempHome.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// A plain window behind the HUD that counts the presses reaching it.
class Behind final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

class LevelSource final : public QObject
{
public:
    float level = 0.4f;
};

void clickAt(QPoint global)
{
    Display *display = XOpenDisplay(nullptr);
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

// The atom names in a window's `property` (_NET_WM_STATE as the window manager keeps it,
// _NET_WM_WINDOW_TYPE as the application wrote it).
QStringList atomNames(quintptr window, const char *property)
{
    QStringList names;
    Display *display = XOpenDisplay(nullptr);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, property, False), 0, 1024, False, XA_ATOM,
            &type, &format, &count, &after, &data)
            == Success
        && data) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(display, atoms[i]);
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
        XFree(data);
    }
    XCloseDisplay(display);
    return names;
}

QStringList windowStates(quintptr window)
{
    return atomNames(window, "_NET_WM_STATE");
}

// Whether the window names another as the one it belongs to (WM_TRANSIENT_FOR).
bool isTransient(quintptr window)
{
    Display *display = XOpenDisplay(nullptr);
    Window owner = 0;
    const bool transient = XGetTransientForHint(display, Window(window), &owner) && owner != 0;
    XCloseDisplay(display);
    return transient;
}

// Withdrawn as the window manager sees it: unmapped and handed back to the root window, which
// is the last step of a window manager's unmanage. An unmapped window still inside its frame is
// being withdrawn: the window manager may yet rewrite its state.
bool isWithdrawn(quintptr window)
{
    Display *display = XOpenDisplay(nullptr);
    XWindowAttributes attributes {};
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    const bool withdrawn = XGetWindowAttributes(display, Window(window), &attributes)
        && attributes.map_state == IsUnmapped && XQueryTree(display, Window(window), &root, &parent, &children, &count)
        && parent == root;
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return withdrawn;
}

// A condition that holds at two reads with the event loop run between them: a window manager
// answers a request in several writes, and one read can fall between two of them.
template <typename Condition> bool holdsTwice(Condition condition)
{
    if (!condition())
        return false;
    QTest::qWait(20);
    return condition();
}

// What a window manager does to a withdrawn window: it forgets its state.
void dropStates(quintptr window)
{
    Display *display = XOpenDisplay(nullptr);
    XDeleteProperty(display, Window(window), XInternAtom(display, "_NET_WM_STATE", False));
    XSync(display, False);
    XCloseDisplay(display);
}

bool skipsTaskbarAndPager(const QStringList &states)
{
    return states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
        && states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
}

} // namespace

// The real panel on a desktop with a window manager: it never takes the focus from the
// application being dictated into, and only its live area takes the pointer.
class TestHUDFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_workspace->isValid(), "no X display");
        QVERIFY2(m_keyboard.isValid(), "no XTEST on the display");
        m_hud = std::make_unique<hud::RecordingHUD>(
            [](RecordingHUDModel &model) {
                return std::make_unique<RecordingHUDPanelWindow>(model, std::make_shared<X11PanelWindowSupport>());
            },
            std::make_shared<QtHUDScreens>(m_workspace), std::make_shared<QtHUDClock>());
    }

    void focusStaysWithTheTarget()
    {
        QVERIFY(m_field.isRunning());
        QVERIFY(m_field.show(QStringLiteral("field")));
        QTRY_COMPARE(frontmostClass(), QStringLiteral("MurmelaTestField"));

        LevelSource source;
        m_hud->presentIdle();
        QTest::qWait(50);
        m_hud->show(
            QStringLiteral("Cloud"), QStringLiteral("Listening"), false, QStringLiteral("MurmelaTestField"), false);
        m_hud->attachLevelSource(&source, [&source] { return source.level; });
        auto *panel = dynamic_cast<RecordingHUDPanelWindow *>(m_hud->panel());
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(m_keyboard.typeText(QStringLiteral("ab")));
        QTRY_COMPARE(m_field.text(), QStringLiteral("ab"));

        m_hud->detachRecorder();
        m_hud->showTranscribingAnchor();
        QVERIFY(m_keyboard.typeText(QStringLiteral("c")));
        QTRY_COMPARE(m_field.text(), QStringLiteral("abc"));
        m_hud->returnToAnchor(false, true, true);
        m_hud->hideCompletely();
        QVERIFY(m_keyboard.typeText(QStringLiteral("d")));
        QTRY_COMPARE(m_field.text(), QStringLiteral("abcd"));
        QCOMPARE(frontmostClass(), QStringLiteral("MurmelaTestField"));
        QVERIFY(!QApplication::activeWindow());
    }

    void clicksPassOutsideTheAnchor()
    {
        Behind behind;
        behind.setWindowTitle(QStringLiteral("behind"));
        behind.resize(400, 300);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        int hudClicks = 0;
        HudConfig config;
        config.micClickAction = HudMicClickAction::StartDictation;
        m_hud->applyHudConfig(config);
        RecordingHUD::PolishHandlers handlers;
        handlers.onStartDictation = [&] { ++hudClicks; };
        m_hud->bindPolishHandlers(true, AutoCleanupLevel::Standard, handlers);
        m_hud->presentIdle();
        auto *panel = dynamic_cast<RecordingHUDPanelWindow *>(m_hud->panel());
        QVERIFY(panel);
        // Over the middle of the window behind.
        const QPoint centre = behind.mapToGlobal(QPoint(200, 150));
        panel->setFrame(QRectF(centre.x() - 38, centre.y() - 22, 76, 44));
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_COMPARE(panel->geometry().topLeft(), QPoint(centre.x() - 38, centre.y() - 22));
        QTest::qWait(100);

        // The top corner of the panel lies outside the anchor's area: the click goes through.
        clickAt(panel->geometry().topLeft() + QPoint(4, 4));
        QTRY_COMPARE(behind.presses, 1);
        QCOMPARE(hudClicks, 0);
        // The anchor itself takes the click.
        clickAt(panel->geometry().topLeft() + QPoint(38, 36));
        QTRY_COMPARE(hudClicks, 1);
        QCOMPARE(behind.presses, 1);
    }

    // The panel, its quick menu and the live caption never show as buttons in a taskbar or a
    // pager, also when shown again after being withdrawn.
    void everyWindowStaysOffTheTaskbar_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("panel") << QStringLiteral("panel");
        QTest::newRow("quick menu") << QStringLiteral("quick menu");
        QTest::newRow("live caption") << QStringLiteral("live caption");
    }

    void everyWindowStaysOffTheTaskbar()
    {
        QFETCH(QString, window);
        RecordingHUDModel model;
        model.displayMode = RecordingHUDModel::DisplayMode::Active;
        model.isLiveCapture = true;
        auto support = std::make_shared<X11PanelWindowSupport>();
        RecordingHUDPanelWindow panel(model, support);
        RecordingHUDHoverPanelWindow menu(model, support);
        panel.setFrame(QRectF(500, 600, 116, 34));
        menu.setFrame(QRectF(400, 400, 330, 88));
        QWidget *shown = window == QStringLiteral("panel") ? static_cast<QWidget *>(&panel)
            : window == QStringLiteral("quick menu")       ? static_cast<QWidget *>(&menu)
                                                           : static_cast<QWidget *>(panel.liveCaption());
        for (int round = 0; round < 2; ++round) {
            if (shown == &menu) {
                menu.orderFront();
            } else {
                panel.orderFront(true);
                model.previewText = QStringLiteral("words heard so far");
            }
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            // A notification of no other window: window managers keep it shown whichever
            // application is active (KWin hides a utility window transient for an inactive one).
            QCOMPARE(atomNames(shown->winId(), "_NET_WM_WINDOW_TYPE"),
                QStringList {QStringLiteral("_NET_WM_WINDOW_TYPE_NOTIFICATION")});
            QVERIFY(!isTransient(shown->winId()));
            // The window manager sets the states; on a busy machine it can take longer than the default 5 s.
            QTRY_VERIFY2_WITH_TIMEOUT(holdsTwice([&] { return skipsTaskbarAndPager(windowStates(shown->winId())); }),
                qPrintable(windowStates(shown->winId()).join(QLatin1Char(' '))), 20000);

            model.previewText = QString();
            panel.orderOut();
            menu.orderOut();
            // Withdrawing goes through the window manager too: its state is dropped only once the
            // window manager has let the window go, or it would write it again.
            QTRY_VERIFY_WITH_TIMEOUT(holdsTwice([&] { return isWithdrawn(shown->winId()); }), 20000);
            dropStates(shown->winId());
        }
    }

private:
    QString frontmostClass()
    {
        const auto app = m_workspace->frontmost();
        return app ? app->appId : QString();
    }

    TempHome m_home;
    std::shared_ptr<X11Workspace> m_workspace = std::make_shared<X11Workspace>();
    XTestKeyboard m_keyboard;
    TestField m_field;
    std::unique_ptr<hud::RecordingHUD> m_hud;
};

MURMELA_DESKTOP_TEST_MAIN(TestHUDFocus)
#include "tst_hudfocus.moc"
