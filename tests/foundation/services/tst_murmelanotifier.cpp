/*
 * Checks which notifications MurmelaNotifier lets through and what it hands to the notification
 * center. The decision draws on two sources: the category switches come from a preferences
 * provider, while pressure and quiet hours are stored settings that the tests write into a fresh
 * home. shouldDeliver() is run over a table with a given time of day, and post() is run against a
 * center that records its requests. Provider and center are static state of the notifier, so
 * cleanup() resets both after each test.
 */
#include <QtTest>

#include <thread>

#include "base/UserDefaults.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "platform/UserNotificationCenter.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::MurmelaNotifier;
using murmela::NotificationPreferences;
using murmela::NotifyPressure;
using murmela::NotifySettingsStore;
using Category = murmela::MurmelaNotificationCategory;

namespace {

// Records requests in the order they arrive. post() is also called from a worker thread, hence the
// lock around the append; the test reads the list without the lock, which holds only because the
// worker has been joined by then.
class RecordingCenter final : public murmela::UserNotificationCenter
{
public:
    void add(const murmela::UserNotificationRequest &request) override
    {
        std::lock_guard lock(mutex);
        requests.append(request);
    }

    std::mutex mutex;
    QList<murmela::UserNotificationRequest> requests;
};

// The switches are given by position, so this list has to follow NotificationPreferences when a
// switch is added. Critical notifications have no switch here and still get through with this set,
// as the last row of the rule table shows.
NotificationPreferences allOff()
{
    return {false, false, false, false, false, false, false, false};
}

// Builds a local time on a fixed day, so the quiet-hours rows give the same result whenever the
// test runs. The text has to fit HH:mm with two digits each: QDateTime turns an invalid time on a
// valid day into midnight, and a mistyped row would then test the wrong hour.
QDateTime at(const QString &hhmm)
{
    return QDateTime(QDate(2026, 1, 15), QTime::fromString(hhmm, QStringLiteral("HH:mm")));
}

} // namespace

class TestMurmelaNotifier : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }

    void cleanup()
    {
        // An empty function brings the default provider back, which startsWithEveryCategoryOn()
        // checks.
        MurmelaNotifier::setPreferencesProvider({});
        MurmelaNotifier::setCenter(nullptr);
        m_home.reset();
    }

    void startsWithEveryCategoryOn()
    {
        QCOMPARE(MurmelaNotifier::preferencesProvider()(), NotificationPreferences {});
        // The fresh home holds no quiet hours and no pressure, so the outcome does not depend on
        // the time of the run.
        for (const Category category : murmela::MurmelaNotificationCategoryRawValues.all())
            QVERIFY2(MurmelaNotifier::shouldDeliver(category), qPrintable(murmela::toRaw(category)));
        MurmelaNotifier::setPreferencesProvider(allOff);
        QCOMPARE(MurmelaNotifier::preferencesProvider()(), allOff());
        MurmelaNotifier::setPreferencesProvider({});
        QCOMPARE(MurmelaNotifier::preferencesProvider()(), NotificationPreferences {});
    }

    // The rows fix which condition wins. Critical passes whatever is set; a category that is
    // switched off stays silent, even DictationIssues; after that, quiet hours and quiet pressure
    // hold back the categories tried here except DictationIssues.
    void appliesTheDeliveryRule_data()
    {
        QTest::addColumn<Category>("category");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QString>("quietStart");
        QTest::addColumn<QString>("quietEnd");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("delivered");
        // Stored as a quiet start or end, this empty text means that no quiet hours are set.
        const QString none;
        const QString noon = QStringLiteral("12:00");
        const QString night = QStringLiteral("22:00");
        const QString morning = QStringLiteral("07:00");
        const QString balanced = QStringLiteral("balanced");
        const QString quiet = QStringLiteral("quiet");
        const QString active = QStringLiteral("active");

        QTest::newRow("tips, switched on") << Category::Tips << true << balanced << none << none << noon << true;
        QTest::newRow("tips, switched off") << Category::Tips << false << balanced << none << none << noon << false;
        QTest::newRow("sync, switched off, active")
            << Category::Sync << false << active << none << none << noon << false;
        QTest::newRow("self, switched off") << Category::SelfCat << false << balanced << none << none << noon << false;
        QTest::newRow("tips in quiet hours")
            << Category::Tips << true << balanced << night << morning << QStringLiteral("23:30") << false;
        // The end is exclusive: with quiet hours from 22:00 to 07:00, a tip at 07:00 is delivered,
        // while the update at 06:59 further down is held back.
        QTest::newRow("tips after quiet hours")
            << Category::Tips << true << balanced << night << morning << QStringLiteral("07:00") << true;
        QTest::newRow("dictation issues in quiet hours")
            << Category::DictationIssues << true << balanced << night << morning << QStringLiteral("02:00") << true;
        QTest::newRow("dictation issues switched off in quiet hours")
            << Category::DictationIssues << false << balanced << night << morning << QStringLiteral("02:00") << false;
        // Active pressure does not break through quiet hours.
        QTest::newRow("updates in quiet hours, active")
            << Category::Updates << true << active << night << morning << QStringLiteral("06:59") << false;
        QTest::newRow("notes under quiet pressure")
            << Category::Notes << true << quiet << none << none << noon << false;
        QTest::newRow("dictation issues under quiet pressure")
            << Category::DictationIssues << true << quiet << none << none << noon << true;
        QTest::newRow("mind, balanced") << Category::Mind << true << balanced << none << none << noon << true;
        QTest::newRow("mind, active") << Category::Mind << true << active << none << none << noon << true;
        // An unknown word reads as balanced pressure, so it must not silence anything.
        QTest::newRow("insights, unknown pressure")
            << Category::Insights << true << QStringLiteral("loud") << none << none << noon << true;
        QTest::newRow("equal quiet times are no quiet hours")
            << Category::Tips << true << balanced << night << night << QStringLiteral("22:00") << true;
        QTest::newRow("critical, all off, quiet hours, quiet pressure")
            << Category::Critical << false << quiet << night << morning << QStringLiteral("23:00") << true;
    }

    void appliesTheDeliveryRule()
    {
        QFETCH(Category, category);
        QFETCH(bool, switchOn);
        QFETCH(QString, pressure);
        QFETCH(QString, quietStart);
        QFETCH(QString, quietEnd);
        QFETCH(QString, now);
        QFETCH(bool, delivered);
        // switchOn sets all categories at once, not just the one the row asks about.
        MurmelaNotifier::setPreferencesProvider(
            [switchOn] { return switchOn ? NotificationPreferences {} : allOff(); });
        // Written as raw text because setPressure() takes the enum and could not store an unknown
        // word such as "loud".
        murmela::UserDefaults::shared().setValue(NotifySettingsStore::pressureKey, pressure);
        NotifySettingsStore::setQuietStart(quietStart);
        NotifySettingsStore::setQuietEnd(quietEnd);
        QCOMPARE(MurmelaNotifier::shouldDeliver(category, at(now)), delivered);
    }

    void postsWhatTheRuleLetsThrough()
    {
        auto center = std::make_shared<RecordingCenter>();
        MurmelaNotifier::setCenter(center);
        // Quiet pressure splits the three posts below: the tip is dropped, while the dictation
        // issue and the critical one pass.
        NotifySettingsStore::setPressure(NotifyPressure::Quiet);

        QVERIFY(!MurmelaNotifier::post(Category::Tips, QStringLiteral("Tip"), QStringLiteral("dropped")));
        const QVariantMap info {{QStringLiteral("noteId"), QStringLiteral("n1")}};
        QVERIFY(MurmelaNotifier::post(
            Category::DictationIssues, QStringLiteral("Microphone"), QStringLiteral("busy"), info));
        std::thread worker([] { MurmelaNotifier::post(Category::Critical, QStringLiteral("Critical"), QString()); });
        // No event loop runs between the join and the comparison, so the count of 2 also shows
        // that post() reaches the center before it returns, even from another thread.
        worker.join();

        QCOMPARE(center->requests.size(), 2);
        const murmela::UserNotificationRequest &first = center->requests.at(0);
        QCOMPARE(first.title, QStringLiteral("Microphone"));
        QCOMPARE(first.body, QStringLiteral("busy"));
        QCOMPARE(first.userInfo, info);
        QVERIFY(first.playsDefaultSound);
        // QUuid::fromString() gives a null id for text it cannot parse, so this checks that the
        // identifier is a well-formed UUID.
        QVERIFY(!QUuid::fromString(first.identifier).isNull());
        QVERIFY(first.identifier != center->requests.at(1).identifier);
        QCOMPARE(center->requests.at(1).title, QStringLiteral("Critical"));
    }

    void logsAndDropsWithoutACenter()
    {
        // Critical passes the delivery rule in any case, so the false result can only come from
        // the center that is not there.
        QVERIFY(!MurmelaNotifier::post(Category::Critical, QStringLiteral("Critical"), QStringLiteral("lost")));
        QVERIFY(murmela::test::loggedText().contains(
            QStringLiteral("[ERROR] Notification not shown: no notification service")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMurmelaNotifier)
#include "tst_murmelanotifier.moc"
