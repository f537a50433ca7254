/*
 * Checks how the four writing-style tones are looked up by app category, sent to and read from the
 * remote payload, stored as JSON and shown by name. The two readers differ on purpose in what they
 * accept: the remote one repairs each bad row with its default, while the JSON one rejects the
 * whole object. Most checks start from distinct(), whose four different tones expose swapped rows.
 * The last test installs a shared language store for its own duration.
 */
#include <QtTest>

#include "base/JsonCodec.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/WritingStylePreferences.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Every row a different tone, so a mix-up of rows shows.
WritingStylePreferences distinct()
{
    // Positional order is personal, work, email, other. Reordering the fields of
    // WritingStylePreferences would silently change what the rows below expect.
    return {
        WritingStyleTone::VeryCasual, WritingStyleTone::Excited, WritingStyleTone::Casual, WritingStyleTone::Formal};
}

} // namespace

class TestWritingStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected keys come from distinct(): email is the third tone, hence "casual". Categories that
    // are not recognised, the empty one included, take the fourth tone, "formal".
    void styleKey_data()
    {
        QTest::addColumn<QString>("appCategory");
        QTest::addColumn<QString>("expected");
        // The category "code" has a style key of its own, which is none of the four tones.
        QTest::newRow("code ignores the tones") << u"code"_qs << u"code"_qs;
        QTest::newRow("email") << u"email"_qs << u"casual"_qs;
        QTest::newRow("personal") << u"personal"_qs << u"very_casual"_qs;
        QTest::newRow("chat counts as personal") << u"chat"_qs << u"very_casual"_qs;
        QTest::newRow("work") << u"work"_qs << u"excited"_qs;
        // The capital E makes this an unknown category, so it gets the tone for other, "formal",
        // and not the "casual" of email.
        QTest::newRow("exact comparison") << u"Email"_qs << u"formal"_qs;
        QTest::newRow("other") << u"other"_qs << u"formal"_qs;
        QTest::newRow("empty") << QString() << u"formal"_qs;
    }
    void styleKey()
    {
        QFETCH(QString, appCategory);
        QFETCH(QString, expected);
        QCOMPARE(distinct().styleKey(appCategory), expected);
    }

    void remotePayloadBothWays_data()
    {
        QTest::addColumn<WritingStylePreferences>("preferences");
        QTest::addColumn<QStringList>("values"); // personal, work, email, other
        // The defaults are not uniform: personal is casual, the other three are formal.
        QTest::newRow("defaults") << WritingStylePreferences {}
                                  << QStringList {u"casual"_qs, u"formal"_qs, u"formal"_qs, u"formal"_qs};
        QTest::newRow("distinct") << distinct()
                                  << QStringList {u"very_casual"_qs, u"excited"_qs, u"casual"_qs, u"formal"_qs};
    }
    void remotePayloadBothWays()
    {
        QFETCH(WritingStylePreferences, preferences);
        QFETCH(QStringList, values);
        const QMap<QString, QString> expected {{u"style_personal"_qs, values[0]}, {u"style_work"_qs, values[1]},
            {u"style_email"_qs, values[2]}, {u"style_other"_qs, values[3]}};
        const QMap<QString, QString> payload = preferences.remotePayload();
        QCOMPARE(payload, expected);
        // The payload goes out as a string map but comes back as a JSON object, so the test
        // converts it by hand before reading it.
        QJsonObject object;
        for (auto it = payload.cbegin(); it != payload.cend(); ++it)
            object.insert(it.key(), it.value());
        QCOMPARE(WritingStylePreferences::fromRemotePayload(object), preferences);
    }

    void remotePayloadFallsBackPerRow()
    {
        // Missing and unknown tones take their row's default; the others are kept.
        const QJsonObject payload {
            {u"style_personal"_qs, u"shouty"_qs}, {u"style_work"_qs, u"excited"_qs}, {u"style_other"_qs, 3}};
        // "shouty" is unknown and becomes Casual, the missing email becomes Formal, and the number
        // 3 is no string and becomes Formal. Excited is valid and stays, so one bad row does not
        // reset its neighbours.
        const WritingStylePreferences expected {
            WritingStyleTone::Casual, WritingStyleTone::Excited, WritingStyleTone::Formal, WritingStyleTone::Formal};
        QCOMPARE(WritingStylePreferences::fromRemotePayload(payload), expected);
    }

    // Stored JSON uses bare keys without the "style_" prefix of the remote payload.
    void jsonNeedsAllFourKnownTones_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("all four") << QByteArray(
            R"({"personal":"very_casual","work":"excited","email":"casual","other":"formal"})")
                                  << true;
        QTest::newRow("no other") << QByteArray(R"({"personal":"casual","work":"formal","email":"formal"})") << false;
        QTest::newRow("unknown tone") << QByteArray(
            R"({"personal":"loud","work":"formal","email":"formal","other":"formal"})")
                                      << false;
    }
    void jsonNeedsAllFourKnownTones()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const auto decoded = json::decode<WritingStylePreferences>(QJsonDocument::fromJson(json).object());
        QCOMPARE(decoded.has_value(), decodes);
        if (decodes) {
            // The valid row spells out distinct(), so decoding is checked against it and encoding
            // must give back the same object. QCOMPARE above returns on a mismatch, so an empty
            // optional is not dereferenced.
            QCOMPARE(*decoded, distinct());
            QCOMPARE(json::encode(*decoded), QJsonDocument::fromJson(json).object());
        }
    }

    void tonesHaveTranslatedNames()
    {
        AppLanguageStore store(AppLanguageStore::kBundledTables, QStringList {u"ru"_qs});
        AppLanguageStore::setShared(&store);
        for (const WritingStyleTone tone : WritingStyleToneRawValues.all()) {
            const QString name = displayName(tone);
            // A text that is missing from the tables reads as its key, and these keys begin with
            // "settings.".
            QVERIFY2(!name.startsWith(u"settings."_qs), qPrintable(name));
            store.setLanguage(AppLanguage::En, false);
            // The name was read in Russian and is compared with the English one, so a tone left
            // untranslated is caught. Russian is set again for the next pass.
            QVERIFY(displayName(tone) != name);
            store.setLanguage(AppLanguage::Ru, false);
        }
        // The store is a local, so the shared pointer is dropped here while it still exists.
        AppLanguageStore::setShared(nullptr);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestWritingStyles)
#include "tst_writingstyles.moc"
