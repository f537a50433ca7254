/*
 * Checks the voice records without opening a database: which text an item shows, how the audio
 * preferences treat absent or oddly typed values, and how strict equality and the lookups from raw
 * values are. The first two tests take their cases from data tables, and the last builds its
 * values in place. The preferences live in a shared store, so that test sets up a temporary home
 * before it touches them.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "storage/VoiceRecords.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

class TestVoiceRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayTextPrefersThePolishedText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QString>("shown");
        // The shown text is trimmed at both ends, line breaks and tabs included.
        QTest::newRow("polished") << u" raw "_qs << u"\n Polished. \t"_qs << u"Polished."_qs;
        // A polished text of nothing but white space counts as missing, so the raw one is shown,
        // trimmed as well.
        QTest::newRow("blank polished") << u"  raw words \n"_qs << u" \n\t "_qs << u"raw words"_qs;
        QTest::newRow("both blank") << u" "_qs << u"\n"_qs << QString();
    }
    void displayTextPrefersThePolishedText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        VoiceItem item;
        item.rawText = raw;
        item.polishedText = polished;
        QTEST(item.displayText(), "shown");
    }

    void preferencesFallBackOnAnotherType_data()
    {
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QVariant>("gigabytes");
        QTest::addColumn<int>("expectedDays");
        QTest::addColumn<double>("expectedGB");
        // An invalid value stands for a key that isn't set, which gives 30 days and 2 GB.
        QTest::newRow("absent") << QVariant() << QVariant() << 30 << 2.0;
        QTest::newRow("numbers") << QVariant(7) << QVariant(0.5) << 7 << 0.5;
        // Digits in a text are not converted: "7" gives the default of 30, not 7.
        QTest::newRow("texts") << QVariant(u"7"_qs) << QVariant(u"3"_qs) << 30 << 2.0;
        // A whole number is accepted where a fraction is usual, and 0 days is a value of its own,
        // not a sign to use the default.
        QTest::newRow("whole gigabytes") << QVariant(0) << QVariant(3) << 0 << 3.0;
    }
    void preferencesFallBackOnAnotherType()
    {
        QFETCH(QVariant, days);
        QFETCH(QVariant, gigabytes);
        // Must come before the shared defaults are first used below, so that the values are
        // written under the temporary home.
        test::TempHome home;
        UserDefaults &defaults = UserDefaults::shared();
        for (const auto &[key, value] : {std::pair {VoiceLibraryPreferences::kAudioRetentionDaysKey, days},
                 std::pair {VoiceLibraryPreferences::kAudioMaxGBKey, gigabytes}}) {
            // Removing the key, not just skipping it, gives an absent value whatever was stored
            // before.
            if (value.isValid())
                defaults.setValue(QLatin1String(key), value);
            else
                defaults.remove(QLatin1String(key));
        }
        QTEST(VoiceLibraryPreferences::audioRetentionDays(), "expectedDays");
        QTEST(VoiceLibraryPreferences::audioMaxGB(), "expectedGB");
    }

    // Equality looks at every field, a half-second apart too; retention days outside the choices
    // make none.
    void recordsCompareWhole()
    {
        VoiceItem a;
        a.id = u"v1"_qs;
        // A whole second, so the 500 ms added below are the only difference between the two items.
        a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        a.updatedAt = a.createdAt;
        VoiceItem b = a;
        QCOMPARE(a, b);
        b.updatedAt = a.updatedAt.addMSecs(500);
        QVERIFY(!(a == b));
        // Back to an equal copy, so that the next inequality can come from the tags alone.
        b = a;
        b.tagIDs = {u"x"_qs};
        QVERIFY(!(a == b));
        // 14 is a valid number of days but not one of the choices, so it isn't rounded to a
        // neighbour.
        QCOMPARE(voiceAudioRetention(14), std::nullopt);
        QCOMPARE(voiceAudioRetention(90), std::optional(VoiceAudioRetention::Days90));
        // This is the text the database keeps in a version's kind column, so changing it would
        // leave stored rows unreadable as this kind.
        QCOMPARE(VoiceTranscriptKindRawValues.value(QStringView(u"retranscribe")),
            std::optional(VoiceTranscriptKind::Retranscribe));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceRecords)
#include "tst_voicerecords.moc"
