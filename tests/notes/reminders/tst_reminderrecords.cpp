/*
 * Pins down the values that reminders and their preferences are stored as: the raw text of each
 * enum case, the defaults of a fresh draft, and the two preferences kept in UserDefaults. The enum
 * tests go from case to raw text and back, also through JSON, and check that unknown text gives no
 * case. The preference tests each work in a temporary home, so they start with nothing stored.
 * Reading a preference falls back to a default when the stored value makes no sense, which is
 * stricter in the enums and more lenient in the store.
 */
#include <QtTest>

#include "base/JsonCodec.h"
#include "base/UserDefaults.h"
#include "notes/records/ReminderDraft.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/reminders/ReminderTarget.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
namespace Prefs = murmela::ReminderPreferencesStore;

namespace {

// E must be named by the caller, since the table's type is deduced separately. A value that does
// not survive the way back is marked in the list instead of failing here, so the caller's
// comparison shows which case it was.
template <typename E> QStringList rawsInOrder(const auto &table)
{
    QStringList raws;
    for (E value : table.all()) {
        raws.append(toRaw(value));
        // Each raw value names its case both ways, in JSON too.
        if (fromRaw<E>(raws.last()) != value || json::decodeValue<E>(json::encodeValue(value)) != value)
            raws.last().prepend(u"(not both ways) "_qs);
    }
    return raws;
}

} // namespace

class TestReminderRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesInCaseOrder()
    {
        QCOMPARE(rawsInOrder<ReminderRecurrenceKind>(ReminderRecurrenceKindRawValues),
            (QStringList {u"once"_qs, u"daily"_qs, u"weekdays"_qs, u"weekly"_qs, u"monthly"_qs, u"customCron"_qs}));
        QCOMPARE(rawsInOrder<ReminderChannel>(ReminderChannelRawValues),
            (QStringList {u"notification"_qs, u"email"_qs, u"self"_qs}));
        // These texts are what the preference store writes. After a change of one of them, a
        // target stored earlier would no longer be recognised and would read back as system
        // reminders.
        QCOMPARE(rawsInOrder<ReminderTarget>(ReminderTargetRawValues),
            (QStringList {u"murmela_only"_qs, u"system_reminders"_qs, u"system_calendar"_qs, u"both"_qs}));
    }

    void unknownRawValuesGiveNoCase_data()
    {
        QTest::addColumn<QString>("raw");

        // The channel's raw value is "self", so its name in the code must not be accepted.
        QTest::newRow("case name, not raw value") << "selfMessage";
        QTest::newRow("other letter case") << "Once";
        QTest::newRow("empty") << "";
        QTest::newRow("calendar") << "calendar";
    }

    void unknownRawValuesGiveNoCase()
    {
        QFETCH(QString, raw);
        QVERIFY(!fromRaw<ReminderChannel>(raw));
        QVERIFY(!fromRaw<ReminderRecurrenceKind>(raw));
        QVERIFY(!fromRaw<ReminderTarget>(raw));
        // Decoding from JSON must refuse unknown text as well and give nothing, not a default
        // case.
        QVERIFY(!json::decodeValue<ReminderChannel>(QJsonValue(raw)));
        QVERIFY(!json::decodeValue<ReminderTarget>(QJsonValue(raw)));
    }

    void targetPredicates_data()
    {
        QTest::addColumn<ReminderTarget>("target");
        QTest::addColumn<bool>("systemReminders");
        QTest::addColumn<bool>("murmelaNotification");
        QTest::addColumn<bool>("systemCalendar");
        QTest::addColumn<bool>("systemItem");

        QTest::newRow("murmela only") << ReminderTarget::murmelaOnly << false << true << false << false;
        QTest::newRow("system reminders") << ReminderTarget::systemReminders << true << false << false << true;
        QTest::newRow("system calendar") << ReminderTarget::systemCalendar << false << false << true << true;
        // "Both" means system reminders together with the app's own notification; the calendar is
        // not included. The last column is true for a target that uses either system store.
        QTest::newRow("both") << ReminderTarget::both << true << true << false << true;
    }

    void targetPredicates()
    {
        QFETCH(ReminderTarget, target);
        QFETCH(bool, systemReminders);
        QFETCH(bool, murmelaNotification);
        QFETCH(bool, systemCalendar);
        QFETCH(bool, systemItem);
        QCOMPARE(usesSystemReminders(target), systemReminders);
        QCOMPARE(usesMurmelaNotification(target), murmelaNotification);
        QCOMPARE(usesSystemCalendar(target), systemCalendar);
        QCOMPARE(usesSystemItem(target), systemItem);
    }

    void parsedDraftDefaults()
    {
        const ReminderDraft draft;
        QCOMPARE(draft.recurrence, ReminderRecurrenceKind::once);
        QVERIFY(draft.cron.isEmpty());
        QCOMPARE(draft.channels, QList {ReminderChannel::notification});
        // The radius below has a value even when no place is set, so it cannot tell whether a
        // draft has a location; the coordinates can.
        QVERIFY(!draft.locationLat && !draft.locationLng);
        QCOMPARE(draft.locationRadiusM, 200);
        QVERIFY(draft.locationLabel.isEmpty());
    }

    void preferencesDefaultsWithNothingStored()
    {
        // Declared before the defaults so that it is destroyed after them: the home must exist for
        // as long as they are in use.
        test::TempHome home;
        UserDefaults defaults;
        // The key names are fixed as well. Under another name, values already stored would not be
        // found and the defaults would come back.
        QCOMPARE(QString::fromUtf8(Prefs::targetKey), u"murmela.reminders_target"_qs);
        QCOMPARE(QString::fromUtf8(Prefs::autoFromVoiceKey), u"murmela.reminders_auto_from_voice"_qs);
        QCOMPARE(Prefs::target(defaults), ReminderTarget::systemReminders);
        QCOMPARE(Prefs::autoFromVoice(defaults), true);
    }

    void storedTargetReadsBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ReminderTarget>("target");

        QTest::newRow("murmela only") << QVariant(u"murmela_only"_qs) << ReminderTarget::murmelaOnly;
        QTest::newRow("calendar") << QVariant(u"system_calendar"_qs) << ReminderTarget::systemCalendar;
        // A text that names no target and a value that is not text both give system reminders, the
        // same as nothing stored. The number 3 is not taken as an index into the cases.
        QTest::newRow("no raw value") << QVariant(u"calendar"_qs) << ReminderTarget::systemReminders;
        QTest::newRow("not a text") << QVariant(3) << ReminderTarget::systemReminders;
    }

    void storedTargetReadsBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(ReminderTarget, target);
        test::TempHome home;
        UserDefaults defaults;
        defaults.setValue(QString::fromUtf8(Prefs::targetKey), stored);
        QCOMPARE(Prefs::target(defaults), target);
    }

    void preferencesRoundTripThroughTheFile()
    {
        test::TempHome home;
        for (ReminderTarget target : ReminderTargetRawValues.all()) {
            {
                // The inner block ends this instance before the next one is made, so what is read
                // back has to come from the file and not from memory.
                UserDefaults defaults;
                Prefs::setTarget(target, defaults);
                QCOMPARE(defaults.stringValue(QString::fromUtf8(Prefs::targetKey)), toRaw(target));
            }
            // A fresh instance reads the file as the next launch does.
            const UserDefaults reread;
            QCOMPARE(Prefs::target(reread), target);
        }
        {
            UserDefaults defaults;
            // False is the opposite of the default, so a lost write would show up as true.
            defaults.setValue(QString::fromUtf8(Prefs::autoFromVoiceKey), false);
        }
        const UserDefaults reread;
        QCOMPARE(Prefs::autoFromVoice(reread), false);
    }

    void applyRemote_data()
    {
        QTest::addColumn<std::optional<QString>>("target");
        QTest::addColumn<std::optional<bool>>("autoFromVoice");
        QTest::addColumn<QString>("storedTarget"); // "murmela_only" before
        QTest::addColumn<bool>("storedAuto"); // true before

        QTest::newRow("only auto off") << std::optional<QString>() << std::optional(false) << "murmela_only" << false;
        // An unknown target is not ignored: it replaces the stored "murmela_only" with
        // "system_reminders". An absent target, as in the first row, leaves the stored one alone.
        QTest::newRow("unknown target") << std::optional(u"calendar"_qs) << std::optional<bool>() << "system_reminders"
                                        << true;
        QTest::newRow("both") << std::optional(u"both"_qs) << std::optional(false) << "both" << false;
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<bool>() << "murmela_only" << true;
    }

    void applyRemote()
    {
        QFETCH(std::optional<QString>, target);
        QFETCH(std::optional<bool>, autoFromVoice);
        QFETCH(QString, storedTarget);
        QFETCH(bool, storedAuto);
        test::TempHome home;
        UserDefaults defaults;
        // Starting from a target other than the default lets the rows tell a value left alone from
        // one that was reset.
        Prefs::setTarget(ReminderTarget::murmelaOnly, defaults);
        Prefs::applyRemote(target, autoFromVoice, defaults);
        QCOMPARE(defaults.stringValue(QString::fromUtf8(Prefs::targetKey)), storedTarget);
        QCOMPARE(Prefs::autoFromVoice(defaults), storedAuto);
        // An absent value leaves its key as it was: never written.
        QCOMPARE(defaults.contains(QString::fromUtf8(Prefs::autoFromVoiceKey)), autoFromVoice.has_value());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestReminderRecords)
#include "tst_reminderrecords.moc"
