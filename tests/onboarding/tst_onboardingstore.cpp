/*
 * Checks how onboarding progress, the drawn variant and the event log are kept in the user
 * defaults. Each test starts in a fresh temporary home, so nothing stored by one reaches the next.
 * The random source is replaced by one that returns a chosen index and counts its calls. The
 * store's functions are static, so the tests call them and then read the stored keys and the log
 * back.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "base/UserDefaults.h"
#include "onboarding/OnboardingAnalytics.h"
#include "onboarding/OnboardingStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// The log is a list of JSON texts, oldest first. A text that does not parse turns into an empty
// object and still counts as a record.
QList<QJsonObject> records()
{
    QList<QJsonObject> result;
    for (const QString &text : UserDefaults::shared().value(OnboardingAnalytics::key).toStringList())
        result.append(QJsonDocument::fromJson(text.toUtf8()).object());
    return result;
}

QStringList events()
{
    QStringList names;
    for (const QJsonObject &record : records())
        names.append(record.value(QStringLiteral("event")).toString());
    return names;
}

} // namespace

class TestOnboardingStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. m_next is not reset, so a test that expects a
    // certain variant sets it first.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_draws = 0;
        OnboardingStore::setRandomSource([this](quint32) {
            ++m_draws;
            return m_next;
        });
    }
    void cleanup()
    {
        // The source is static while the lambda captures this object, so it has to be dropped
        // before the object goes away.
        OnboardingStore::setRandomSource({});
        m_home.reset();
    }

    // Drawn once and kept; a stored text in another letter case counts as none.
    void variantIsDrawnOnce_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<quint32>("index");
        QTest::addColumn<QString>("expected");
        // A null string means that nothing is stored beforehand; the test checks isNull, so an
        // empty string would be stored.
        QTest::newRow("fresh, first") << QString() << 0u << u"video"_s;
        QTest::newRow("fresh, last") << QString() << 2u << u"permissions"_s;
        QTest::newRow("wrong case") << u"Text"_s << 1u << u"text"_s;
    }
    void variantIsDrawnOnce()
    {
        QFETCH(QString, stored);
        QFETCH(quint32, index);
        QFETCH(QString, expected);
        if (!stored.isNull())
            UserDefaults::shared().setValue(OnboardingStore::variantKey, stored);
        m_next = index;
        // The first call draws and stores, the second reads the stored value. That is why one draw
        // and one assignment event are expected after two calls.
        QCOMPARE(toRaw(OnboardingStore::variant()), expected);
        QCOMPARE(toRaw(OnboardingStore::variant()), expected);
        QCOMPARE(m_draws, 1);
        QCOMPARE(UserDefaults::shared().stringValue(OnboardingStore::variantKey), expected);
        QCOMPARE(events(), QStringList {u"onboarding_variant_assigned"_s});
        // The event that announces the assignment already carries the new variant.
        QCOMPARE(records().first().value(u"variant").toString(), expected);
    }

    void stateFallsBackToTheCompletedFlag_data()
    {
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing") << QVariant() << false << int(OnboardingState::notStarted);
        QTest::newRow("completed flag only") << QVariant() << true << int(OnboardingState::completed);
        // A state text that is not recognised is treated like a missing one, so the completed flag
        // decides.
        QTest::newRow("unknown text") << QVariant(u"done"_s) << true << int(OnboardingState::completed);
        QTest::newRow("stored wins") << QVariant(u"inProgress"_s) << true << int(OnboardingState::inProgress);
    }
    void stateFallsBackToTheCompletedFlag()
    {
        QFETCH(QVariant, state);
        QFETCH(bool, completed);
        QFETCH(int, expected);
        if (state.isValid())
            UserDefaults::shared().setValue(OnboardingStore::stateKey, state);
        UserDefaults::shared().setValue(OnboardingStore::completedKey, completed);
        QCOMPARE(int(OnboardingStore::state()), expected);
    }

    void progressRecordsEveryStep()
    {
        for (int i = 0; i < 3; ++i)
            OnboardingStore::markInProgress();
        // Each call is logged, even when the state is already in progress.
        QCOMPARE(events().count(u"onboarding_started"_s), 3);
        QCOMPARE(OnboardingStore::state(), OnboardingState::inProgress);
        // True marks the onboarding as skipped: the state becomes completed all the same, but the
        // skipped flag is set and the event is the skipped one.
        OnboardingStore::markCompleted(true);
        QVERIFY(UserDefaults::shared().boolValue(OnboardingStore::skippedKey));
        // Completed is left only by a reset.
        OnboardingStore::markInProgress();
        QCOMPARE(events().count(u"onboarding_started"_s), 3);
        // The skip is still the newest record, so the refused call logged nothing whatever.
        QCOMPARE(events().last(), u"onboarding_skipped"_s);
    }

    void resetKeepsTheVariantAndTheLog()
    {
        m_next = 1;
        const OnboardingVariant variant = OnboardingStore::variant();
        OnboardingStore::setPrivacyConsent(true);
        OnboardingStore::markCompleted(false);
        // Counted after the variant, the consent and the completion have left their records, so
        // the one extra record below belongs to the reset.
        const qsizetype before = records().size();
        OnboardingStore::reset();
        UserDefaults &defaults = UserDefaults::shared();
        // Reset writes false and does not remove the key: a missing key would give an invalid
        // QVariant, which is not equal to QVariant(false).
        QCOMPARE(defaults.value(OnboardingStore::completedKey), QVariant(false));
        QCOMPARE(defaults.value(OnboardingStore::privacyConsentKey), QVariant(false));
        QCOMPARE(defaults.stringValue(OnboardingStore::stateKey), u"notStarted"_s);
        QCOMPARE(OnboardingStore::variant(), variant);
        QCOMPARE(records().size(), before + 1);
        QCOMPARE(events().last(), u"onboarding_reset"_s);
    }

    void theLogKeepsTheNewest200()
    {
        // e0 to e200 make 201 events, one more than fits, so e0 is dropped and e1 becomes the
        // oldest.
        for (int i = 0; i < 201; ++i)
            OnboardingAnalytics::track(u"e%1"_s.arg(i));
        const QStringList names = events();
        QCOMPARE(names.size(), OnboardingAnalytics::kCapacity);
        QCOMPARE(names.first(), u"e1"_s);
        QCOMPARE(names.last(), u"e200"_s);
    }

    // The event's own fields win over properties; no variant before one is drawn.
    void recordFields()
    {
        // The "event" property clashes with the record's own field and loses, while "reason" is
        // kept.
        OnboardingAnalytics::track(u"real"_s, {{u"event"_s, u"fake"_s}, {u"reason"_s, u"x"_s}});
        QJsonObject record = records().last();
        QCOMPARE(record.value(u"event").toString(), u"real"_s);
        QCOMPARE(record.value(u"reason").toString(), u"x"_s);
        // Tracking alone must not draw a variant; it adds one only if it is already there.
        QVERIFY(!record.contains(u"variant"));
        // The trailing Z marks the time as UTC.
        QVERIFY(record.value(u"ts").toString().endsWith(u'Z'));
        QVERIFY(QDateTime::fromString(record.value(u"ts").toString(), Qt::ISODate).isValid());
        m_next = 0;
        // Called only for its side effect: index 0 draws and stores "video", which later records
        // then carry.
        OnboardingStore::variant();
        OnboardingAnalytics::track(u"later"_s);
        QCOMPARE(records().last().value(u"variant").toString(), u"video"_s);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    quint32 m_next = 0;
    int m_draws = 0;
};

MURMELA_TEST_GUILESS_MAIN(TestOnboardingStore)
#include "tst_onboardingstore.moc"
