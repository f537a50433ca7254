/*
 * Checks that window frames saved as text like {{x, y}, {width, height}} are parsed, placed on the
 * screens present and written back when a window changes, and that HUD origins are kept as JSON
 * per screen. Parsing, placement and clamping run on fixed inputs and invented screen layouts. The
 * two real-window tests restore a stored frame first and then install a delegate as event filter,
 * which saves later moves and resizes under the same key. The shared UserDefaults link these
 * steps.
 */
#include <QtTest>

#include <QWidget>
#include <QWindow>

#include "base/UserDefaults.h"
#include "foundation/WindowFrameDelegate.h"
#include "foundation/WindowFrameStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::UserDefaults;
using murmela::WindowFrameDelegate;
using murmela::WindowFrameStore;
using Screens = QList<WindowFrameStore::ScreenArea>;
using Position = std::optional<QPoint>;

Q_DECLARE_METATYPE(Screens)
Q_DECLARE_METATYPE(Position)

namespace {

const QString kKey = QStringLiteral("murmela.window.main");
// A saved frame below this is dropped whole, corner included, and kDefault is used instead; it is
// not enlarged to fit.
const QSize kMinimum(520, 480);
const QSize kDefault(600, 720);

// A laptop panel with a top bar, and a larger monitor to its right.
Screens twoScreens()
{
    return {{QStringLiteral("eDP-1"), QRect(0, 32, 1440, 868)}, {QStringLiteral("HDMI-1"), QRect(1440, 0, 2560, 1440)}};
}

} // namespace

class TestWindowFrameStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row too. Rows such as "nothing saved"
    // depend on this, because an earlier row has stored a frame under the same key.
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void framesReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("written") << QStringLiteral("{{120, 64}, {600, 720}}") << QRect(120, 64, 600, 720);
        QTest::newRow("negative corner") << QStringLiteral("{{-1800, -20}, {800, 600}}") << QRect(-1800, -20, 800, 600);
        // Coordinates are rounded, not cut: 10.4 becomes 10 and 20.6 becomes 21. Blanks around and
        // between the parts are accepted.
        QTest::newRow("fractions and blanks")
            << QStringLiteral(" {{10.4,20.6},{ 700 , 500 }} ") << QRect(10, 21, 700, 500);
        QTest::newRow("garbage") << QStringLiteral("600x720") << QRect();
        QTest::newRow("empty") << QString() << QRect();
        QTest::newRow("negative size") << QStringLiteral("{{0, 0}, {-600, 720}}") << QRect();
        // 1e99 is a readable number but exceeds the range of int, so the frame has to be refused
        // before any conversion.
        QTest::newRow("absurd") << QStringLiteral("{{0, 0}, {1e99, 720}}") << QRect();
    }

    void framesReadBackAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QRect, frame);
        const std::optional<QRect> parsed = WindowFrameStore::parseFrame(text);
        QCOMPARE(parsed.value_or(QRect()), frame);
        // A parsed frame must survive being written and parsed again, or a window could shift a
        // little with each save and restore.
        if (parsed)
            QCOMPARE(WindowFrameStore::parseFrame(WindowFrameStore::frameString(*parsed)), parsed);
    }

    void placesWindowsOnVisibleScreens_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("canPosition");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Position>("position");
        // x is (1440 - 600) / 2 = 420 and y is 32 + 74 = 106: centred in the first screen's
        // available area, below its top bar.
        const Position centred = QPoint((1440 - 600) / 2, 32 + (868 - 720) / 2);
        QTest::newRow("exactly the minimum")
            << QStringLiteral("{{100, 100}, {520, 480}}") << true << kMinimum << Position(QPoint(100, 100));
        QTest::newRow("one narrower than the minimum")
            << QStringLiteral("{{100, 100}, {519, 480}}") << true << kDefault << centred;
        QTest::newRow("nothing saved") << QString() << true << kDefault << centred;
        QTest::newRow("unparsable") << QStringLiteral("{{1, 2}}") << true << kDefault << centred;
        QTest::newRow("on the second screen")
            << QStringLiteral("{{2000, 300}, {900, 700}}") << true << QSize(900, 700) << Position(QPoint(2000, 300));
        QTest::newRow("under the top bar")
            << QStringLiteral("{{50, 0}, {600, 500}}") << true << QSize(600, 500) << Position(QPoint(50, 32));
        // The frame spans x -2500 to -1701 and touches neither screen. x is pulled to 0, while y
        // stays 200 because 200 + 600 ends above the panel's lower edge at 900.
        QTest::newRow("on a screen now gone")
            << QStringLiteral("{{-2500, 200}, {800, 600}}") << true << QSize(800, 600) << Position(QPoint(0, 200));
        QTest::newRow("past the right edge") << QStringLiteral("{{3900, 1300}, {800, 600}}") << true << QSize(800, 600)
                                             << Position(QPoint(4000 - 800, 1440 - 600));
        // 140 of the 800 pixels in width lie on the laptop and 660 on the monitor, so the monitor
        // takes the whole window and x moves from 1300 to 1440.
        QTest::newRow("straddling, more on the monitor")
            << QStringLiteral("{{1300, 100}, {800, 600}}") << true << QSize(800, 600) << Position(QPoint(1440, 100));
        // The height is cut to 868, the full available height; y 32 is then the one position where
        // the window fits.
        QTest::newRow("taller than the panel")
            << QStringLiteral("{{10, 40}, {700, 2000}}") << true << QSize(700, 868) << Position(QPoint(10, 32));
        QTest::newRow("Wayland keeps the size only")
            << QStringLiteral("{{2000, 300}, {900, 700}}") << false << QSize(900, 700) << Position();
        QTest::newRow("Wayland default") << QString() << false << kDefault << Position();
        QTest::newRow("Wayland, larger than the screen")
            << QStringLiteral("{{0, 0}, {1400, 2000}}") << false << QSize(1400, 868) << Position();
    }

    void placesWindowsOnVisibleScreens()
    {
        QFETCH(QString, saved);
        QFETCH(bool, canPosition);
        QFETCH(QSize, size);
        QFETCH(Position, position);
        // A null string means that no key is written at all, which differs from storing an empty
        // text.
        if (!saved.isNull())
            UserDefaults::shared().setValue(kKey, saved);
        const WindowFrameStore::Placement placement
            = WindowFrameStore::placement(kKey, kMinimum, kDefault, twoScreens(), canPosition);
        QCOMPARE(placement.size, size);
        QCOMPARE(placement.position, position);
        // A saved frame that is ignored stays stored.
        QCOMPARE(UserDefaults::shared().stringValue(kKey), saved);
    }

    void defaultLargerThanTheScreenStaysOnIt()
    {
        // The default height of 720 exceeds the 600 available and is cut to that, still above the
        // minimum of 480. x is (1280 - 600) / 2 = 340.
        const Screens laptop {{QStringLiteral("eDP-1"), QRect(0, 32, 1280, 600)}};
        const WindowFrameStore::Placement placement
            = WindowFrameStore::placement(kKey, kMinimum, kDefault, laptop, true);
        QCOMPARE(placement.size, QSize(600, 600));
        QCOMPARE(placement.position, Position(QPoint(340, 32)));
    }

    void clampingKeepsTheMinimumSize()
    {
        const Screens tiny {{QStringLiteral("small"), QRect(0, 0, 400, 300)}};
        // The minimum size wins over fitting: the frame shrinks to 520 x 480, not 400 x 300, and
        // starts at the screen's top left corner with the rest hanging over.
        QCOMPARE(WindowFrameStore::clampToScreens(QRect(50, 50, 600, 500), tiny, kMinimum), QRect(0, 0, 520, 480));
        // With no screens there is nothing to clamp against, and the frame comes back unchanged.
        QCOMPARE(WindowFrameStore::clampToScreens(QRect(50, 50, 600, 500), {}, kMinimum), QRect(50, 50, 600, 500));
    }

    void restoresAndFollowsARealWindow()
    {
        QWindow window;
        window.setMinimumSize(kMinimum);
        UserDefaults::shared().setValue(kKey, QStringLiteral("{{40, 30}, {640, 500}}"));
        WindowFrameStore::restore(&window, kKey, kDefault);
        QCOMPARE(window.size(), QSize(640, 500));
        QCOMPARE(window.framePosition(), QPoint(40, 30));
        // Restoring writes nothing back.
        QCOMPARE(UserDefaults::shared().stringValue(kKey), QStringLiteral("{{40, 30}, {640, 500}}"));

        // Installed after restore, so the geometry that restore sets does not pass through the
        // filter.
        WindowFrameDelegate delegate(kKey);
        window.installEventFilter(&delegate);
        window.show();
        window.setFramePosition(QPoint(70, 90));
        // The change reaches the store by way of window events, so the value is polled while the
        // event loop runs.
        QTRY_COMPARE(UserDefaults::shared().stringValue(kKey), QStringLiteral("{{70, 90}, {640, 500}}"));
        window.resize(700, 520);
        QTRY_COMPARE(UserDefaults::shared().stringValue(kKey), QStringLiteral("{{70, 90}, {700, 520}}"));
    }

    void restoresAndFollowsAWidgetWindow()
    {
        QWidget window;
        window.setMinimumSize(kMinimum);
        UserDefaults::shared().setValue(kKey, QStringLiteral("{{40, 30}, {640, 500}}"));
        WindowFrameStore::restore(&window, kKey, kDefault);
        WindowFrameDelegate delegate(kKey);
        window.installEventFilter(&delegate);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing keeps the restored size rather than fitting the window to its contents.
        QCOMPARE(window.size(), QSize(640, 500));
        QCOMPARE(window.pos(), QPoint(40, 30));

        window.move(60, 80);
        QTRY_COMPARE(UserDefaults::shared().stringValue(kKey), QStringLiteral("{{60, 80}, {640, 500}}"));
        window.resize(710, 530);
        QTRY_COMPARE(UserDefaults::shared().stringValue(kKey), QStringLiteral("{{60, 80}, {710, 530}}"));

        // Too small a saved frame: the default size, centred.
        QWidget other;
        other.setMinimumSize(kMinimum);
        UserDefaults::shared().setValue(kKey, QStringLiteral("{{40, 30}, {519, 500}}"));
        WindowFrameStore::restore(&other, kKey, kDefault);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const WindowFrameStore::Placement expected
            = WindowFrameStore::placement(kKey, kMinimum, kDefault, WindowFrameStore::currentScreens(), true);
        QVERIFY(!expected.fromSavedFrame);
        QCOMPARE(other.size(), expected.size);
        QCOMPARE(other.pos(), expected.position.value());
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(QRect(other.pos(), other.size())));
    }

    void writesNothingForWhatIsNotAWindow()
    {
        QObject plain;
        WindowFrameStore::persistFrame(&plain, kKey);
        WindowFrameStore::persistFrame(nullptr, kKey);
        WindowFrameDelegate delegate(kKey);
        plain.installEventFilter(&delegate);
        QMoveEvent move(QPoint(1, 1), QPoint());
        // sendEvent delivers at once, so the filter has run when the key is checked and no polling
        // is needed.
        QCoreApplication::sendEvent(&plain, &move);
        QVERIFY(!UserDefaults::shared().contains(kKey));
    }

    void keepsHudOriginsPerScreen()
    {
        QVERIFY(WindowFrameStore::loadHudOriginsByScreen().isEmpty());
        WindowFrameStore::saveHudOrigin(QPointF(10.5, 20), QStringLiteral("screen_eDP-1"));
        WindowFrameStore::saveHudOrigin(QPointF(1800, 40), QStringLiteral("screen_HDMI-1"));
        // The second save for eDP-1 replaces its first origin and must leave the HDMI-1 entry
        // alone.
        WindowFrameStore::saveHudOrigin(QPointF(12, 22.25), QStringLiteral("screen_eDP-1"));
        const WindowFrameStore::HudOrigins origins = WindowFrameStore::loadHudOriginsByScreen();
        QCOMPARE(origins.size(), 2);
        QCOMPARE(origins.value(QStringLiteral("screen_eDP-1")), QPointF(12, 22.25));
        QCOMPARE(origins.value(QStringLiteral("screen_HDMI-1")), QPointF(1800, 40));
        // The raw JSON is read under a key spelled out here, so changing the key name or the
        // layout of the stored object fails the test even if loading and saving still agree with
        // each other.
        const QJsonObject stored = QJsonDocument::fromJson(
            UserDefaults::shared().value(QStringLiteral("murmela.hud.originsByScreen")).toByteArray())
                                       .object();
        QCOMPARE(
            stored.value(QStringLiteral("screen_HDMI-1")).toObject().value(QStringLiteral("x")).toDouble(), 1800.0);

        // A position that cannot be written as JSON is not saved.
        WindowFrameStore::saveHudOrigin(QPointF(qInf(), 0), QStringLiteral("screen_eDP-1"));
        QCOMPARE(WindowFrameStore::loadHudOriginsByScreen(), origins);
    }

    void undecodableHudOriginsStartAfresh_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not JSON") << QByteArray("{\"screen_1\": ");
        QTest::newRow("an array") << QByteArray("[1, 2]");
        // One bad entry spoils the whole map: screen_2 is complete but is dropped with screen_1.
        QTest::newRow("a point without y") << QByteArray(R"({"screen_1": {"x": 1}, "screen_2": {"x": 1, "y": 2}})");
        QTest::newRow("text coordinates") << QByteArray(R"({"screen_1": {"x": "1", "y": "2"}})");
    }

    void undecodableHudOriginsStartAfresh()
    {
        QFETCH(QByteArray, data);
        UserDefaults::shared().setValue(WindowFrameStore::hudOriginsKey, data);
        QVERIFY(WindowFrameStore::loadHudOriginsByScreen().isEmpty());
        WindowFrameStore::saveHudOrigin(QPointF(5, 6), QStringLiteral("screen_3"));
        const WindowFrameStore::HudOrigins origins = WindowFrameStore::loadHudOriginsByScreen();
        // Saving over undecodable data replaces it, so just the new entry remains.
        QCOMPARE(origins.keys(), QStringList {QStringLiteral("screen_3")});
    }

    void namesScreenKeysAfterTheScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(WindowFrameStore::hudScreenKey(screen), QStringLiteral("screen_") + screen->name());
        // The primary screen has to come first, because the placement rows expect a default frame
        // centred on the first entry.
        QCOMPARE(WindowFrameStore::currentScreens().first().name, screen->name());
        QCOMPARE(WindowFrameStore::currentScreens().first().available, screen->availableGeometry());
    }
};

MURMELA_TEST_MAIN(TestWindowFrameStore)
#include "tst_windowframestore.moc"
