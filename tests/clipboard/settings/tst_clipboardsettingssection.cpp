/*
 * Drives the section's own widgets and records what reaches its change callback, then checks how
 * an item cap is written in two interface languages. The first test's callback appends to a list,
 * so both the number of reports and the content of the last one can be compared. The second test
 * installs a language store as the shared one before it builds the section, because the label is
 * read from a section made under that language.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>

#include "clipboard/settings/ClipboardSettingsSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TestMain.h"

using namespace murmela;
using Values = ClipboardSettingsSection::Values;

// The clipboard settings section reports each change once, with all four values.
class TestClipboardSettingsSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachChangeSavesOnce()
    {
        QList<Values> saved;
        ClipboardSettingsSection section(Values {}, [&](const Values &values) { saved.append(values); });
        // Building the section must not count as a change, although it fills the pickers and
        // selects their defaults.
        QCOMPARE(saved.size(), 0);
        QCOMPARE(section.retentionPicker()->count(), 4);
        QCOMPARE(section.retentionPicker()->currentIndex(), 1);
        QCOMPARE(section.maxItemsPicker()->currentData().toInt(), 500);

        section.enabledSwitch()->click();
        QCOMPARE(saved.size(), 1);
        QVERIFY(!saved.last().clipboardEnabled);
        // The retention it already has.
        section.retentionPicker()->setCurrentIndex(1);
        QCOMPARE(saved.size(), 1);
        section.retentionPicker()->setCurrentIndex(3);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.last().clipboardRetention, HistoryRetention::Forever);
        section.maxItemsPicker()->setCurrentIndex(3);
        section.excludePasswordManagersSwitch()->click();
        QCOMPARE(saved.size(), 4);
        // The last report also carries the earlier changes: both switches off, Forever from
        // retention index 3 and 1000 from cap index 3.
        const Values expected {false, false, HistoryRetention::Forever, 1000};
        QVERIFY(saved.last() == expected);
    }

    void capsFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("digits");
        QTest::newRow("English") << u"en"_qs << u"1,000"_qs;
        QTest::newRow("German") << u"de"_qs << u"1.000"_qs;
    }

    void capsFollowTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, digits);
        AppLanguageStore store(AppLanguageStore::kBundledTables, QStringList({language}));
        AppLanguageStore::setShared(&store);
        ClipboardSettingsSection section(Values {}, {});
        const QString label = section.maxItemsPicker()->itemText(3);
        // The store lives in this function, so the shared pointer is cleared before the check
        // below, which returns early when it fails.
        AppLanguageStore::setShared(nullptr);
        QVERIFY2(label.contains(digits), qPrintable(label));
    }
};

MURMELA_TEST_MAIN(TestClipboardSettingsSection)
#include "tst_clipboardsettingssection.moc"
