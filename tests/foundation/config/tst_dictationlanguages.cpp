/*
 * Checks how a list of dictation languages is cleaned up, turned into a single language code and
 * stored as JSON. Cleaning is a separate step: decoding keeps the entries as written, normalize
 * rewrites the list, and localLanguageCode works from a cleaned view without changing its record.
 * The table-driven slots take their rows from the matching _data slot, and no state passes between
 * slots.
 */
#include <QtTest>

#include "base/JsonCodec.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Splits at each single space, so a double space would add an empty code. An empty string would
// give one empty entry, which is why the empty-list rows use QStringList {} instead.
QStringList codes(const char *spaced)
{
    return QString::fromUtf8(spaced).split(QLatin1Char(' '));
}

} // namespace

class TestDictationLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Raw codes are lower case without a region; tolerance for "DE" or "en-US" belongs to
    // normalize, not to fromRaw.
    void codesAreExactAndInOrder()
    {
        const QStringList expected = codes("en ru de fr es it pt uk pl tr zh ja ko nl ar he cs sv hi");
        QStringList all;
        for (const DictationLanguage language : DictationLanguageRawValues.all())
            all.append(toRaw(language));
        QCOMPARE(all, expected);
        QCOMPARE(fromRaw<DictationLanguage>(u"de"), std::optional(DictationLanguage::De));
        QVERIFY(!fromRaw<DictationLanguage>(u"DE"));
        QVERIFY(!fromRaw<DictationLanguage>(u"en-US"));
    }

    // An entry is reduced to its first non-empty part between dashes, in lower case; unknown codes
    // are dropped. If nothing remains, the list becomes "ru en".
    void normalize_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("case and region") << QStringList {u"EN"_qs, u"en-US"_qs, u"fr"_qs} << codes("en fr");
        QTest::newRow("script and region") << QStringList {u"zh-Hant-TW"_qs} << codes("zh");
        QTest::newRow("nothing usable gives the fallback")
            << QStringList {u"en_US"_qs, u"klingon"_qs, QString()} << codes("ru en");
        QTest::newRow("empty list gives the fallback") << QStringList {} << codes("ru en");
        QTest::newRow("leading dash") << QStringList {u"-de"_qs} << codes("de");
        QTest::newRow("only dashes") << QStringList {u"--"_qs, u"it"_qs} << codes("it");
        QTest::newRow("spaces are not trimmed") << QStringList {u" en"_qs, u"es"_qs} << codes("es");
        // The order entered is kept, and the cut falls after the fifth language.
        QTest::newRow("first five of seven") << codes("sv hi de ja ko nl ar") << codes("sv hi de ja ko");
        QTest::newRow("repeats fold into the first") << QStringList {u"ru"_qs, u"RU"_qs, u"ru-RU"_qs} << codes("ru");
        // Repeats go before the cut: en, de, fr, es, it remain and pt is the sixth. Cutting first
        // would leave just en, de, fr.
        QTest::newRow("five after repeats are dropped")
            << codes("en EN de en-GB fr es it pt") << codes("en de fr es it");
    }
    void normalize()
    {
        QFETCH(QStringList, languages);
        QFETCH(QStringList, expected);
        // Cleaning must neither depend on the detection flag nor alter it, so both settings expect
        // the same list.
        for (const bool autoDetect : {true, false}) {
            DictationLanguagePreferences preferences {autoDetect, languages};
            preferences.normalize();
            QCOMPARE(preferences.languages, expected);
            QCOMPARE(preferences.autoDetect, autoDetect);
        }
    }

    // With detection on there is no code at all; with it off, the first cleaned language is used.
    // "xx DE-at" loses xx and yields "de", and an empty list yields "ru" from the fallback.
    void localLanguageCode_data()
    {
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("detection on") << true << codes("de") << std::optional<QString>();
        QTest::newRow("detection off") << false << codes("de en") << std::optional(u"de"_qs);
        QTest::newRow("detection off, normalized first") << false << codes("xx DE-at") << std::optional(u"de"_qs);
        QTest::newRow("detection off, empty list") << false << QStringList {} << std::optional(u"ru"_qs);
    }
    void localLanguageCode()
    {
        QFETCH(bool, autoDetect);
        QFETCH(QStringList, languages);
        QFETCH(std::optional<QString>, expected);
        const DictationLanguagePreferences preferences {autoDetect, languages};
        QCOMPARE(preferences.localLanguageCode(), expected);
        // The record itself is left as entered.
        QCOMPARE(preferences.languages, languages);
    }

    void jsonNeedsBothKeys()
    {
        const auto decoded = json::decode<DictationLanguagePreferences>(
            QJsonObject {{u"autoDetect"_qs, false}, {u"languages"_qs, QJsonArray {u"EN"_qs}}});
        // "EN" stays in upper case, since decoding does not normalize.
        QCOMPARE(decoded, std::optional(DictationLanguagePreferences {false, {u"EN"_qs}}));
        QVERIFY(!json::decode<DictationLanguagePreferences>(QJsonObject {{u"autoDetect"_qs, true}}));
        QVERIFY(!json::decode<DictationLanguagePreferences>(QJsonObject {{u"languages"_qs, QJsonArray {}}}));
        // The defaults, detection on with ru and en, use the same pair that normalize falls back
        // to.
        const QJsonObject encoded = json::encode(DictationLanguagePreferences {});
        QCOMPARE(encoded.value(u"autoDetect"_qs), QJsonValue(true));
        QCOMPARE(encoded.value(u"languages"_qs), QJsonValue(QJsonArray {u"ru"_qs, u"en"_qs}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationLanguages)
#include "tst_dictationlanguages.moc"
