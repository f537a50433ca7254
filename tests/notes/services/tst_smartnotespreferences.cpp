/*
 * Checks two note settings that are kept as raw texts in UserDefaults: the default note type and
 * the automatic folder mode. Reading turns a text back into an enum value and falls back to auto_
 * and suggest when nothing usable is stored; the setters write the raw text. The tests that touch
 * storage use their own temporary home and pass their UserDefaults object in explicitly. The last
 * test needs no storage and checks which modes lead to a suggestion.
 */
#include <QtTest>

#include "notes/services/SmartNotesPreferencesStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

class TestSmartNotesPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedTextsRead_data()
    {
        QTest::addColumn<QVariant>("storedType");
        QTest::addColumn<QVariant>("storedMode");
        // The enums travel as int, so they need no meta type registration for the data columns.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        // An invalid QVariant means that storedTextsRead() leaves the key unset, which is not the
        // same as storing an empty value.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << int(NotesDefaultType::auto_)
                                        << int(NotesAutoFolderMode::suggest);
        QTest::newRow("raw values") << QVariant(u"meeting"_qs) << QVariant(u"auto_create_confirm"_qs)
                                    << int(NotesDefaultType::meeting) << int(NotesAutoFolderMode::autoCreateConfirm);
        // Only the exact raw values count: not another letter case, not the case name.
        QTest::newRow("near misses") << QVariant(u"Meeting"_qs) << QVariant(u"autoCreate"_qs)
                                     << int(NotesDefaultType::auto_) << int(NotesAutoFolderMode::suggest);
    }

    void storedTextsRead()
    {
        QFETCH(QVariant, storedType);
        QFETCH(QVariant, storedMode);
        QFETCH(int, type);
        QFETCH(int, mode);
        // The home must exist before the UserDefaults object is created. Declared first, it is
        // also destroyed last, after the object that uses it.
        test::TempHome home;
        UserDefaults defaults;
        if (storedType.isValid())
            defaults.setValue(QLatin1String(SmartNotesPreferencesStore::defaultTypeKey), storedType);
        if (storedMode.isValid())
            defaults.setValue(QLatin1String(SmartNotesPreferencesStore::autoFolderKey), storedMode);
        QCOMPARE(int(SmartNotesPreferencesStore::defaultType(defaults)), type);
        QCOMPARE(int(SmartNotesPreferencesStore::autoFolder(defaults)), mode);
    }

    void settersStoreTheRawValues()
    {
        test::TempHome home;
        UserDefaults defaults;
        // The text is checked as well as the value read back: a setter and a getter that agreed on
        // a wrong text would pass a pure round trip, yet lose settings stored earlier.
        SmartNotesPreferencesStore::setAutoFolder(NotesAutoFolderMode::autoCreate, defaults);
        SmartNotesPreferencesStore::setDefaultType(NotesDefaultType::auto_, defaults);
        QCOMPARE(defaults.stringValue(QLatin1String(SmartNotesPreferencesStore::autoFolderKey)), u"auto_create"_qs);
        QCOMPARE(defaults.stringValue(QLatin1String(SmartNotesPreferencesStore::defaultTypeKey)), u"auto"_qs);
        QCOMPARE(SmartNotesPreferencesStore::autoFolder(defaults), NotesAutoFolderMode::autoCreate);
        QCOMPARE(titleKey(NotesDefaultType::idea), u"settings.smartNotes.noteType.idea"_qs);
    }

    void onlyTheConfirmingModesSuggest()
    {
        QVERIFY(!shouldSuggest(NotesAutoFolderMode::off));
        QVERIFY(shouldSuggest(NotesAutoFolderMode::suggest));
        // autoCreate acts without asking, so it doesn't count as suggesting, while
        // autoCreateConfirm does.
        QVERIFY(!shouldSuggest(NotesAutoFolderMode::autoCreate));
        QVERIFY(shouldSuggest(NotesAutoFolderMode::autoCreateConfirm));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSmartNotesPreferences)
#include "tst_smartnotespreferences.moc"
