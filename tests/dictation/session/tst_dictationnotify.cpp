/*
 * Sends notices through the real notifier and freedesktop centre to a fake notification service on
 * a test D-Bus session, and checks which of them arrive. Each row sets the category switches, the
 * pressure and the quiet hours, then sends the notice under test followed by a critical one. The
 * centre and the preferences provider are global to MurmelaNotifier, so cleanup() clears them
 * before the bus and the home go away.
 */
#include <QTest>

#include "dictation/session/DictationNotify.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using Category = MurmelaNotificationCategory;

namespace {

// Quiet hours around now, or well after it.
std::pair<QString, QString> quietWindow(bool coveringNow)
{
    // Covering now runs from one hour ago to one hour ahead; otherwise the window runs from two to
    // four hours ahead. QTime wraps at midnight, so at 00:30 the covering window is 23:30 to
    // 01:30, and the quiet-hours check must accept a start later than its end.
    const QTime now = QTime::currentTime();
    const int startHours = coveringNow ? -1 : 2;
    return {now.addSecs(startHours * 3600).toString(u"HH:mm"_qs),
        now.addSecs((startHours + 2) * 3600).toString(u"HH:mm"_qs)};
}

} // namespace

// The session's notices go through the one delivery rule to the desktop's notification service.
class TestDictationNotify : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;
    std::unique_ptr<test::DBusSession> m_bus;

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        m_bus = std::make_unique<test::DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    }
    void cleanup()
    {
        // The centre was built on a connection to this bus, so it is dropped before the bus is.
        MurmelaNotifier::setCenter(nullptr);
        MurmelaNotifier::setPreferencesProvider({});
        m_bus.reset();
        m_home.reset();
    }

    void gates_data()
    {
        QTest::addColumn<Category>("category");
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<NotifyPressure>("pressure");
        QTest::addColumn<QString>("quiet"); // "", "now", "later"
        QTest::addColumn<bool>("shown");
        // Tips are stopped by quiet hours even under active pressure, and by quiet pressure at any
        // hour. Dictation issues pass both and are stopped only by their own switch. Critical
        // notices pass everything.
        QTest::newRow("tips in quiet hours, active")
            << Category::Tips << true << NotifyPressure::Active << u"now"_qs << false;
        QTest::newRow("issues in quiet hours")
            << Category::DictationIssues << true << NotifyPressure::Active << u"now"_qs << true;
        QTest::newRow("issues switched off")
            << Category::DictationIssues << false << NotifyPressure::Active << QString() << false;
        QTest::newRow("critical with everything off, quiet")
            << Category::Critical << false << NotifyPressure::Quiet << u"now"_qs << true;
        QTest::newRow("tips under quiet pressure")
            << Category::Tips << true << NotifyPressure::Quiet << QString() << false;
        QTest::newRow("issues under quiet pressure")
            << Category::DictationIssues << true << NotifyPressure::Quiet << QString() << true;
        QTest::newRow("tips, balanced, outside quiet hours")
            << Category::Tips << true << NotifyPressure::Balanced << u"later"_qs << true;
        QTest::newRow("tips, no quiet-hour bounds")
            << Category::Tips << true << NotifyPressure::Active << QString() << true;
    }
    void gates()
    {
        QFETCH(Category, category);
        QFETCH(bool, switchedOn);
        QFETCH(NotifyPressure, pressure);
        QFETCH(QString, quiet);
        QFETCH(bool, shown);
        test::FakeNotificationService service;
        QVERIFY(service.registerOn(m_bus->connect(u"daemon"_qs)));
        // The service and the application use separate connections, so a notice really crosses the
        // bus. The service is registered first, to be there when the first notice is sent.
        MurmelaNotifier::setCenter(std::make_shared<FreedesktopNotificationCenter>(m_bus->connect(u"app"_qs)));
        // The switch is captured by value because the provider stays installed until cleanup(),
        // after this function's variables are gone.
        MurmelaNotifier::setPreferencesProvider([switchedOn] {
            NotificationPreferences preferences;
            preferences.dictationIssues = switchedOn;
            preferences.tips = switchedOn;
            return preferences;
        });
        NotifySettingsStore::setPressure(pressure);
        // An empty value writes no bounds at all, which must mean that there are no quiet hours.
        if (!quiet.isEmpty()) {
            const auto [start, end] = quietWindow(quiet == u"now");
            NotifySettingsStore::setQuietStart(start);
            NotifySettingsStore::setQuietEnd(end);
        }

        notify(category, u"Dictation"_qs, u"gated"_qs);
        // A second notice that always passes marks when the first would have arrived.
        notify(Category::Critical, u"Marker"_qs, u"always"_qs);
        // A blocked row expects one notice, and the next check expects it to be the marker. If the
        // first notice slipped through, it would either be that single one, with the wrong
        // summary, or raise the count to two.
        QTRY_COMPARE(service.received().size(), shown ? 2 : 1);
        QCOMPARE(service.received().last().summary, u"Marker"_qs);
        if (shown) {
            QCOMPARE(service.received().first().summary, u"Dictation"_qs);
            QCOMPARE(service.received().first().body, u"gated"_qs);
        }
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationNotify)
#include "tst_dictationnotify.moc"
