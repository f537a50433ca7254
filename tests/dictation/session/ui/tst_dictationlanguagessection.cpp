/*
 * Drives the dictation languages section as a user would, by clicking its check boxes, and
 * compares what reaches the save callback with what the widget then shows. The language rows start
 * from a fixed list and make one click each; another test turns automatic detection off and on
 * again. Texts are checked against the string tables, or against literals once an English store
 * has been made the shared one.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "dictation/session/ui/DictationLanguagesSettingsSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

DictationLanguagePreferences prefsOf(bool autoDetect, const QStringList &languages)
{
    DictationLanguagePreferences prefs;
    prefs.autoDetect = autoDetect;
    prefs.languages = languages;
    return prefs;
}

} // namespace

class TestDictationLanguagesSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchingALanguage_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("checked: appended after the others")
            << QStringList {u"de"_qs, u"en"_qs} << u"fr"_qs << QStringList {u"de"_qs, u"en"_qs, u"fr"_qs};
        QTest::newRow("unchecked: removed, the order kept")
            << QStringList {u"de"_qs, u"en"_qs, u"fr"_qs} << u"en"_qs << QStringList {u"de"_qs, u"fr"_qs};
        // An empty list is never saved: removing the only entry gives the default pair, in this
        // order, since the lists are compared in order.
        QTest::newRow("the last one unchecked: Russian and English")
            << QStringList {u"de"_qs} << u"de"_qs << QStringList {u"ru"_qs, u"en"_qs};
        // The click still causes one save, but with the five languages unchanged, so the limit
        // shows in the content and not in a missing callback.
        QTest::newRow("a sixth: no lasting effect") << QStringList {u"en"_qs, u"de"_qs, u"fr"_qs, u"es"_qs,
            u"it"_qs} << u"pl"_qs << QStringList {u"en"_qs, u"de"_qs, u"fr"_qs, u"es"_qs, u"it"_qs};
    }
    void switchingALanguage()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, code);
        QFETCH(QStringList, saved);
        // Declared before the section because the callback keeps a reference to it, and locals are
        // destroyed in reverse order.
        QList<DictationLanguagePreferences> saves;
        DictationLanguagesSettingsSection section(
            prefsOf(false, before), [&saves](const DictationLanguagePreferences &prefs) { saves << prefs; });
        // The result is dereferenced without a check, so a row's code must be a known language.
        QCheckBox *box = section.languageSwitch(*fromRaw<DictationLanguage>(code));
        // A click toggles, so whether this adds or removes depends on whether `before` holds the
        // code: "fr" is added to de, en, while "en" is taken out of de, en, fr.
        box->click();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().languages, saved);
        QCOMPARE(saves.first().autoDetect, false);
        QCOMPARE(section.prefs().languages, saved);
        // Every switch shows the saved list.
        for (int at = int(DictationLanguage::En); at <= int(DictationLanguage::Hi); ++at) {
            // The cast relies on the enum values running without gaps from En to Hi. For the
            // sixth-language row this also proves that the box for "pl" went back to unchecked.
            const auto language = DictationLanguage(at);
            QCOMPARE(section.languageSwitch(language)->isChecked(), saved.contains(toRaw(language)));
        }
    }

    // The section says which languages the device transcribes and which need the service.
    void theSectionSaysWhichLanguagesNeedTheService()
    {
        // English is fixed before the section is built, so that the literals below hold whatever
        // language the system uses.
        AppLanguageStore english(AppLanguageStore::kBundledTables, QStringList {u"en"_qs});
        AppLanguageStore::setShared(&english);
        DictationLanguagesSettingsSection section(prefsOf(true, {u"en"_qs, u"ru"_qs}), {});
        // Russian is selected too but is not named as transcribed on the device; its tooltip below
        // gives the other half of the rule.
        QCOMPARE(section.serviceHint()->text(),
            u"Transcribed on this device: English. The other languages need the Murmela service (signed in)."_qs);
        QCOMPARE(section.languageSwitch(DictationLanguage::En)->toolTip(), u"Transcribed on this device"_qs);
        QCOMPARE(section.languageSwitch(DictationLanguage::Ru)->toolTip(), u"Needs the Murmela service (signed in)"_qs);
        // The shared pointer refers to a local object, so it is cleared before that object goes
        // out of scope.
        AppLanguageStore::setShared(nullptr);
    }

    void autoDetectSavesAtOnceAndTheFooterFollows()
    {
        // Expected texts come from the same store as the widget's, which keeps this test
        // independent of the interface language.
        const AppLanguageStore &l10n = AppLanguageStore::shared();
        QList<DictationLanguagePreferences> saves;
        DictationLanguagesSettingsSection section(prefsOf(true, {u"en"_qs, u"uk"_qs}),
            [&saves](const DictationLanguagePreferences &prefs) { saves << prefs; });
        QCOMPARE(section.footer()->text(), l10n.t(u"settings.dictation.autoDetectHint"));
        section.autoDetectSwitch()->click();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.last().autoDetect, false);
        // Turning detection off must keep the chosen languages and their order.
        QCOMPARE(saves.last().languages, (QStringList {u"en"_qs, u"uk"_qs}));
        QCOMPARE(section.footer()->text(), l10n.t(u"settings.dictation.fixedHint"));
        section.autoDetectSwitch()->click();
        QCOMPARE(saves.size(), 2);
        QVERIFY(saves.last().autoDetect);
        QCOMPARE(section.footer()->text(), l10n.t(u"settings.dictation.autoDetectHint"));
        // Every label comes from the string tables.
        QCOMPARE(section.languageSwitch(DictationLanguage::Hi)->text(), l10n.t(u"dictation.lang.hi"));
        // The comparison above would also pass if both sides showed the bare key; this rules that
        // out.
        QVERIFY(section.languageSwitch(DictationLanguage::Hi)->text() != u"dictation.lang.hi"_qs);
    }
};

MURMELA_TEST_MAIN(TestDictationLanguagesSection)
#include "tst_dictationlanguagessection.moc"
