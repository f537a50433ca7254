/*
 * Checks how NotifySettingsStore cleans, stores and exports the notification settings, and how
 * NotifyPressureGate decides whether a moment lies in quiet hours. The store's setters write text
 * under fixed keys in UserDefaults, its getters fall back to a default when the text is absent or
 * unknown, and cloudPatch() joins the stored values with the category switches it is given. The
 * gate takes its times as arguments and does not depend on what a test has stored. Each test and
 * data row starts with a fresh home, so no setting leaks into the next one.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "foundation/NotifyPressureGate.h"
#include "foundation/NotifySettingsStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::NotifyPressure;
using murmela::NotifyPressureGate;
using murmela::NotifySettingsStore;
using murmela::UpdatePolicy;
using murmela::UserDefaults;

namespace {

// A local time on a day without a daylight-saving change.
QDateTime at(const QString &hhmm)
{
    return QDateTime(QDate(2026, 1, 15), QTime::fromString(hhmm, QStringLiteral("HH:mm")));
}

} // namespace

class TestNotifySettingsStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // A usable text comes out as two-digit HH:mm and anything else as an empty string. Hours run
    // from 0 to 23 and minutes from 0 to 59; blanks and line breaks are dropped at the outer ends
    // only, so "7 :30" is refused.
    void normalizesTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("blanks around 7:5") << QStringLiteral(" 7:5 ") << QStringLiteral("07:05");
        QTest::newRow("line breaks") << QStringLiteral("\n22:00\t") << QStringLiteral("22:00");
        // A doubled colon is tolerated, whereas a third number, as in "12:30:00" below, is
        // refused.
        QTest::newRow("double colon") << QStringLiteral("7::30") << QStringLiteral("07:30");
        QTest::newRow("plus sign") << QStringLiteral("+7:05") << QStringLiteral("07:05");
        QTest::newRow("midnight") << QStringLiteral("00:00") << QStringLiteral("00:00");
        QTest::newRow("24:00") << QStringLiteral("24:00") << QString();
        QTest::newRow("12:60") << QStringLiteral("12:60") << QString();
        QTest::newRow("no colon") << QStringLiteral("1230") << QString();
        QTest::newRow("seconds") << QStringLiteral("12:30:00") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("negative") << QStringLiteral("-1:30") << QString();
        QTest::newRow("inner blank") << QStringLiteral("7 :30") << QString();
        QTest::newRow("letters") << QStringLiteral("7h:30") << QString();
        // The hour does not fit a 32-bit integer, so it has to be refused as unreadable and not
        // wrap round into some valid hour.
        QTest::newRow("huge") << QStringLiteral("99999999999:00") << QString();
    }

    void normalizesTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(NotifySettingsStore::normalizeHHMM(text), normalized);
    }

    // Each text is stored under both keys, so a word that is valid for one setting is an unknown
    // word for the other: "quiet" sets the pressure and leaves the policy at Remind.
    void readsChoicesLeniently_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<NotifyPressure>("pressure");
        QTest::addColumn<UpdatePolicy>("policy");
        QTest::newRow("absent") << QString() << NotifyPressure::Balanced << UpdatePolicy::Remind;
        // Upper case and surrounding blanks do not matter when a choice is read.
        QTest::newRow("capital and blank")
            << QStringLiteral("Active ") << NotifyPressure::Active << UpdatePolicy::Remind;
        QTest::newRow("quiet") << QStringLiteral("quiet") << NotifyPressure::Quiet << UpdatePolicy::Remind;
        QTest::newRow("manual") << QStringLiteral(" MANUAL\n") << NotifyPressure::Balanced << UpdatePolicy::Manual;
        QTest::newRow("insist") << QStringLiteral("insist") << NotifyPressure::Balanced << UpdatePolicy::Insist;
        QTest::newRow("unknown") << QStringLiteral("loud") << NotifyPressure::Balanced << UpdatePolicy::Remind;
    }

    void readsChoicesLeniently()
    {
        QFETCH(QString, stored);
        QFETCH(NotifyPressure, pressure);
        QFETCH(UpdatePolicy, policy);
        // The null text of the "absent" row means that neither key is written, which tests the
        // defaults for a new user.
        if (!stored.isNull()) {
            UserDefaults::shared().setValue(QStringLiteral("murmela.notify_pressure"), stored);
            UserDefaults::shared().setValue(QStringLiteral("murmela.update_policy"), stored);
        }
        QCOMPARE(NotifySettingsStore::pressure(), pressure);
        QCOMPARE(NotifySettingsStore::updatePolicy(), policy);
    }

    void storesRawValuesAndNormalizedTimes()
    {
        NotifySettingsStore::setPressure(NotifyPressure::Quiet);
        NotifySettingsStore::setUpdatePolicy(UpdatePolicy::Insist);
        NotifySettingsStore::setQuietStart(QStringLiteral(" 22:0"));
        // Not a valid hour, so the setter stores an empty text in its place.
        NotifySettingsStore::setQuietEnd(QStringLiteral("25:00"));
        QCOMPARE(
            UserDefaults::shared().stringValue(QStringLiteral("murmela.notify_pressure")), QStringLiteral("quiet"));
        QCOMPARE(UserDefaults::shared().stringValue(QStringLiteral("murmela.update_policy")), QStringLiteral("insist"));
        QCOMPARE(
            UserDefaults::shared().stringValue(QStringLiteral("murmela.notify_quiet_start")), QStringLiteral("22:00"));
        // The fallback "x" would come back if the key had not been written, so an empty result
        // proves that the refused time was stored as empty text and not just skipped.
        QCOMPARE(UserDefaults::shared().stringValue(QStringLiteral("murmela.notify_quiet_end"), QStringLiteral("x")),
            QString());
        // A time stored by hand is still read through the normalisation.
        UserDefaults::shared().setValue(QStringLiteral("murmela.notify_quiet_end"), QStringLiteral("7:5"));
        QCOMPARE(NotifySettingsStore::quietEnd(), QStringLiteral("07:05"));
    }

    void buildsTheCloudPatch()
    {
        NotifySettingsStore::setPressure(NotifyPressure::Active);
        NotifySettingsStore::setQuietStart(QStringLiteral("21:30"));
        murmela::NotificationPreferences categories;
        categories.tips = false;
        categories.selfCat = false;
        const QJsonObject patch = NotifySettingsStore::cloudPatch(categories);
        // Four single settings and one object with the category switches.
        QCOMPARE(patch.size(), 5);
        QCOMPARE(patch.value(QStringLiteral("notify_pressure")).toString(), QStringLiteral("active"));
        QCOMPARE(patch.value(QStringLiteral("notify_quiet_start")).toString(), QStringLiteral("21:30"));
        // The end was not set in this test, but its entry must still be there as a string.
        // toString() alone would not show that, since it also gives an empty text for an absent or
        // null value.
        QVERIFY(patch.value(QStringLiteral("notify_quiet_end")).isString());
        QCOMPARE(patch.value(QStringLiteral("notify_quiet_end")).toString(), QString());
        QCOMPARE(patch.value(QStringLiteral("update_policy")).toString(), QStringLiteral("remind"));
        const QJsonObject switches = patch.value(QStringLiteral("notify_categories")).toObject();
        // The switches that are on are sent as well, not only the two that were turned off.
        QCOMPARE(switches.size(), 8);
        QCOMPARE(switches.value(QStringLiteral("tips")), QJsonValue(false));
        // The field selfCat travels under the key "self".
        QCOMPARE(switches.value(QStringLiteral("self")), QJsonValue(false));
        QCOMPARE(switches.value(QStringLiteral("dictation_issues")), QJsonValue(true));
    }

    void minutesOfTimes()
    {
        // 7 * 60 + 30 = 450.
        QCOMPARE(NotifyPressureGate::hhmmToMins(QStringLiteral("07:30")), 450);
        QCOMPARE(NotifyPressureGate::hhmmToMins(QStringLiteral("23::59")), 23 * 60 + 59);
        // Unreadable text gives 0, the same as midnight. The result alone cannot tell the two
        // apart, so a caller has to check the text itself first.
        QCOMPARE(NotifyPressureGate::hhmmToMins(QStringLiteral("1230")), 0);
        QCOMPARE(NotifyPressureGate::hhmmToMins(QStringLiteral("a:b")), 0);
    }

    // The start belongs to the quiet hours and the end does not. A start later than the end runs
    // over midnight: 22:00 is minute 1320 and 07:00 is minute 420, so 23:30 (1410) is inside for
    // being past the start, 06:59 (419) for being before the end, and 21:59 (1319) is outside.
    void findsQuietHours_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("inside");
        const QString night = QStringLiteral("22:00");
        const QString morning = QStringLiteral("07:00");
        QTest::newRow("over midnight, late") << night << morning << QStringLiteral("23:30") << true;
        QTest::newRow("over midnight, early") << night << morning << QStringLiteral("06:59") << true;
        QTest::newRow("over midnight, at the end") << night << morning << QStringLiteral("07:00") << false;
        QTest::newRow("over midnight, before") << night << morning << QStringLiteral("21:59") << false;
        QTest::newRow("over midnight, at the start") << night << morning << QStringLiteral("22:00") << true;
        QTest::newRow("day, at the start")
            << QStringLiteral("09:00") << QStringLiteral("17:00") << QStringLiteral("09:00") << true;
        QTest::newRow("day, at the end") << QStringLiteral("09:00") << QStringLiteral("17:00")
                                         << QStringLiteral("17:00") << false;
        // Equal times mean no quiet hours, not a whole day of them.
        QTest::newRow("equal times") << night << night << QStringLiteral("22:00") << false;
        // With the empty end read as midnight, 23:00 would be inside; false shows that an absent
        // end turns quiet hours off.
        QTest::newRow("no end") << night << QString() << QStringLiteral("23:00") << false;
        // Whether 25:00 were taken as minute 0 or as minute 1500, 03:00 would still fall before
        // the 07:00 end and count as inside. The false therefore shows that an invalid start turns
        // quiet hours off.
        QTest::newRow("invalid start") << QStringLiteral("25:00") << morning << QStringLiteral("03:00") << false;
        // The gate normalizes both times itself, so callers may pass them as typed.
        QTest::newRow("unnormalized") << QStringLiteral(" 22:0") << QStringLiteral("7:0") << QStringLiteral("02:00")
                                      << true;
    }

    void findsQuietHours()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, now);
        QFETCH(bool, inside);
        QCOMPARE(NotifyPressureGate::inQuietHours(start, end, at(now)), inside);
        // The same instant given in UTC is read in the user's time zone.
        QCOMPARE(NotifyPressureGate::inQuietHours(start, end, at(now).toUTC()), inside);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotifySettingsStore)
#include "tst_notifysettingsstore.moc"
