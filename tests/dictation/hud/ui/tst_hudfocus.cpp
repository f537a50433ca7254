#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include "dictation/hud/QtHUDScreens.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"
#include "platform/linux/X11PanelWindowSupport.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XTestKeyboard.h"
#include "support/DesktopSession.h"
#include "support/TempHome.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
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
