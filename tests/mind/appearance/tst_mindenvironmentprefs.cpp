/*
 * Exercises a store of reading-environment preferences from three sides: what it loads from user
 * defaults, what it takes from a pulled account record, and what it pushes to a fake HTTP service.
 * The tests change a MindEnvironmentPreferencesStore and then look at its getters, at a second
 * store built over the same defaults, or at the account copy and the number of PUTs. Slider and
 * colour changes and layout changes (favourites, modes, scope, automation) leave by two debounced
 * pushes. So the sync tests poll until a push has arrived, and use a plain wait to show that none
 * comes. They depend on init() having put a fresh home, service and signed-in host in place.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/appearance/MindEnvironmentTextures.h"
#include "sync/MindAppearanceSink.h"
#include "sync/PreferenceSyncMarks.h"
#include "sync/PreferencesSync.h"
#include "support/FakePreferenceDomains.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using S = MindReadingStyleId;

// Text that is not a JSON object gives an empty object rather than an error, so a typo in a
// literal shows up as a failed comparison later in the test.
QJsonObject parsed(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonValue valueOf(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

// Local time on a fixed date, so two cases differ only by hour and minute and the result does not
// depend on the day the test runs.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 19), QTime(hour, minute));
}

// Turns the "name" column of the data tables into a getter, so one test body can check any of the
// settings. Enums are returned as their integer value because the "expected" column is an int. An
// unknown name gives -1 rather than some other setting's value.
int field(const MindEnvironmentPreferencesStore &store, const QString &name)
{
    if (name == u"texture")
        return store.textureIntensity();
    if (name == u"effect")
        return store.effectIntensity();
    if (name == u"glass")
        return store.glassBlur();
    if (name == u"opacity")
        return store.panelOpacityPercent();
    if (name == u"scale")
        return store.textScalePercent();
    if (name == u"imageBlur")
        return store.imageBlur();
    if (name == u"imageDim")
        return store.imageDimPercent();
    if (name == u"font")
        return int(store.font());
    if (name == u"position")
        return int(store.imagePosition());
    return -1;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and also around each data row, so
// a row starts without the defaults, marks and requests left by the one before.
class TestMindEnvironmentPrefs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Rebuilt for every row, which also sets its request counts back to zero.
    std::unique_ptr<FakeService> m_service;
    // Plays the account. It is built on *m_service, so it has to go before the service does. Tests
    // seed and read its domains map directly, without a request.
    std::unique_ptr<FakePreferenceDomains> m_cloud;
    // This object lives through the whole run while its address is installed as the host. init()
    // therefore writes base and token again: one test clears the token.
    TestMindHost m_host;

    // Gives an empty object as long as the account has no record, so looking up a member before
    // the first push yields an undefined value and no crash.
    QJsonObject accountPrefs() const
    {
        return m_cloud->domains.value(u"mind"_s).value(u"mind_environment_prefs"_s).toObject();
    }
    // Counts requests, not changes: five slider steps gathered into one push count as 1.
    int puts() const { return m_service->count("PUT", u"/v1/sync/preferences/domains/mind"_s); }

private Q_SLOTS:
    // The home comes first, ahead of anything that may touch settings on disk. The service has to
    // be listening before baseUrl() is asked for, since the host's base is taken from it. If
    // start() fails, QVERIFY leaves init() and Qt Test does not run the test body.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        PreferenceSyncMarks::resetShared();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_cloud = std::make_unique<FakePreferenceDomains>(*m_service, u"/v1"_s);
        m_host.base = m_service->baseUrl(u"/v1"_s).toString();
        m_host.token = u"tok"_s;
        MindHost::install(&m_host);
    }

    // Takes things down from the outside in. The installed host and handler are cleared first so
    // that no global pointer outlasts what it points to, then the account, then the service it was
    // built on, and the home last.
    void cleanup()
    {
        MindHost::install(nullptr);
        MindPreferenceHandlers::installEnvironment(nullptr);
        PreferenceSyncMarks::resetShared();
        m_cloud.reset();
        m_service.reset();
        m_home.reset();
    }

    // What user defaults hold is clamped or replaced by the default at load.
    void loadClampsAndChecksTypes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        // Numbers outside the range land on its nearer end: a blur of 55 loads as 40, an opacity
        // of 30 as 45, a scale of 200 as 135. The third column is the name that field() looks up.
        QTest::newRow("glass 55") << u"murmela.mind_env.glass_blur"_s << QVariant(55) << u"glass"_s << 40;
        QTest::newRow("opacity 30") << u"murmela.mind_env.panel_opacity_percent"_s << QVariant(30) << u"opacity"_s
                                    << 45;
        QTest::newRow("scale 200") << u"murmela.mind_env.text_scale_percent"_s << QVariant(200) << u"scale"_s << 135;
        // The type counts as well as the value: the text "12" is not converted to 12, and the
        // default of 100 is loaded.
        QTest::newRow("texture as text") << u"murmela.mind_env.texture_intensity"_s << QVariant(u"12"_s) << u"texture"_s
                                         << 100;
        QTest::newRow("dim -4") << u"murmela.mind_env.image_dim_percent"_s << QVariant(-4) << u"imageDim"_s << 0;
        // Font names are matched with their case. "Serif" is unknown and falls back to sans, while
        // "serif" is taken.
        QTest::newRow("font Serif") << u"murmela.mind_env.font"_s << QVariant(u"Serif"_s) << u"font"_s
                                    << int(MindEnvironmentFontChoice::sans);
        QTest::newRow("font serif") << u"murmela.mind_env.font"_s << QVariant(u"serif"_s) << u"font"_s
                                    << int(MindEnvironmentFontChoice::serif);
        // A position is stored as a pair of percentages, "20% 50%" being left. A word such as
        // "top" is not among the known pairs and loads as the centre.
        QTest::newRow("unknown position") << u"murmela.mind_env.image_position"_s << QVariant(u"top"_s) << u"position"_s
                                          << int(MindEnvironmentImagePosition::center);
        QTest::newRow("left position") << u"murmela.mind_env.image_position"_s << QVariant(u"20% 50%"_s)
                                       << u"position"_s << int(MindEnvironmentImagePosition::left);
    }

    // The value is written before the store is built, because the subject is what a new store
    // makes of defaults that are already there.
    void loadClampsAndChecksTypes()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, name);
        QFETCH(int, expected);
        UserDefaults::shared().setValue(key, stored);
        MindEnvironmentPreferencesStore store;
        QCOMPARE(field(store, name), expected);
    }

    // "#12" has neither three nor six digits and is dropped. "abc" is accepted without its hash:
    // each digit is doubled and put in upper case, giving "#AABBCC".
    void anInvalidStoredColourLoadsAsNone()
    {
        UserDefaults::shared().setValue(u"murmela.mind_env.accent_hex"_s, u"#12"_s);
        UserDefaults::shared().setValue(u"murmela.mind_env.body_hex"_s, u"abc"_s);
        MindEnvironmentPreferencesStore store;
        QVERIFY(!store.overrideAccentHex());
        QCOMPARE(store.overrideBodyHex(), u"#AABBCC"_s);
    }

    // The patch is the form the account holds, which differs from the store's own: percents leave
    // as fractions (82 as 0.82, 24 as 0.24, 100 as 1.0), and a colour without an override is left
    // out altogether.
    void defaultPatch()
    {
        MindEnvironmentPreferencesStore store;
        QCOMPARE(store.remoteOverridePatch(),
            parsed(R"({"textureIntensity":100,"effectIntensity":1,"glassBlur":20,)"
                   R"("panelOpacity":0.82,"textScale":1.0,"font":"sans",)"
                   R"("density":"comfortable","imageBlur":0,"imageDim":0.24,)"
                   R"("imagePosition":"50% 50%"})"));
        // The setter trims blanks and expands the short form, so " #0f0 " is sent as "#00FF00".
        store.setAccentHex(u" #0f0 "_s);
        QCOMPARE(store.remoteOverridePatch().value(u"accent"_s).toString(), u"#00FF00"_s);
        // Text that is no colour clears the override set just above. It does not leave the old one
        // in place.
        store.setAccentHex(u"nope"_s);
        QVERIFY(!store.remoteOverridePatch().contains(u"accent"_s));
    }

    // Pulled numbers: fractions become percents, halves round away from zero, then the range holds.
    void pulledNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        // Numbers up to and including 1 are fractions: 0.5 becomes 50, and 1 becomes 100, not one
        // percent. 82 is already a percentage. 0.3 first becomes 30 and is then raised to the
        // lower limit, 45.
        QTest::newRow("opacity 0.5") << u"panelOpacity"_s << u"0.5"_s << u"opacity"_s << 50;
        QTest::newRow("opacity 0.3") << u"panelOpacity"_s << u"0.3"_s << u"opacity"_s << 45;
        QTest::newRow("opacity 1") << u"panelOpacity"_s << u"1"_s << u"opacity"_s << 100;
        QTest::newRow("opacity 1.0") << u"panelOpacity"_s << u"1.0"_s << u"opacity"_s << 100;
        QTest::newRow("opacity 82") << u"panelOpacity"_s << u"82"_s << u"opacity"_s << 82;
        // For the text scale a number above 1 is still a fraction: 1.1 gives 110, and 1.5 gives
        // 150, which is then cut to 135.
        QTest::newRow("scale 1.1") << u"textScale"_s << u"1.1"_s << u"scale"_s << 110;
        QTest::newRow("scale 1.5") << u"textScale"_s << u"1.5"_s << u"scale"_s << 135;
        QTest::newRow("dim 0.9") << u"imageDim"_s << u"0.9"_s << u"imageDim"_s << 75;
        QTest::newRow("glass 12.5") << u"glassBlur"_s << u"12.5"_s << u"glass"_s << 13;
        QTest::newRow("glass 12.49") << u"glassBlur"_s << u"12.49"_s << u"glass"_s << 12;
        // Ignored is not the same as clamped. Text, or a number no int can hold, leaves the value
        // from before the pull (20 and 100), while a readable 7 for the effect is cut to its upper
        // limit, 2.
        QTest::newRow("glass text ignored") << u"glassBlur"_s << u"\"9\""_s << u"glass"_s << 20;
        QTest::newRow("texture too big ignored") << u"textureIntensity"_s << u"1e300"_s << u"texture"_s << 100;
        QTest::newRow("effect 7") << u"effectIntensity"_s << u"7"_s << u"effect"_s << 2;
        QTest::newRow("font Mono ignored")
            << u"font"_s << u"\"Mono\""_s << u"font"_s << int(MindEnvironmentFontChoice::sans);
        // Unlike an unknown font, an unknown position is not ignored: it moves the image to the
        // centre.
        QTest::newRow("position any text")
            << u"imagePosition"_s << u"\"nowhere\""_s << u"position"_s << int(MindEnvironmentImagePosition::center);
    }

    void pulledNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(int, expected);
        MindEnvironmentPreferencesStore store;
        // The position starts at the right, so that the centre expected by the "nowhere" row can
        // only come from the pull and not from the default.
        store.setImagePosition(MindEnvironmentImagePosition::right);
        store.applyRemote(QJsonObject {{key, valueOf(json.toUtf8().constData())}});
        QCOMPARE(field(store, name), expected);
        // Written like a setter, so the next launch reads the same.
        MindEnvironmentPreferencesStore reloaded;
        QCOMPARE(field(reloaded, name), expected);
    }

    // Covers the three cases of a pulled colour: a missing member leaves the override alone, a
    // valid colour replaces it, and a member that is present but unusable removes it.
    void pulledColours()
    {
        MindEnvironmentPreferencesStore store;
        store.setBackgroundHex(u"#112233"_s);
        store.applyRemote(parsed(R"({"glassBlur":3})"));
        QCOMPARE(store.overrideBackgroundHex(), u"#112233"_s);
        store.applyRemote(parsed("{\"background\":\"#abc\"}"));
        QCOMPARE(store.overrideBackgroundHex(), u"#AABBCC"_s);
        // The colour is set again for each text so that there is something to remove. The key has
        // to leave user defaults as well, or the next launch would bring the old colour back.
        for (const char *cleared : {"{\"background\":\"\"}", R"({"background":"blue"})", R"({"background":null})"}) {
            store.setBackgroundHex(u"#112233"_s);
            store.applyRemote(parsed(cleared));
            QVERIFY2(!store.overrideBackgroundHex(), cleared);
            QVERIFY(!UserDefaults::shared().contains(u"murmela.mind_env.background_hex"_s));
        }
    }

    // The expected column holds the compact JSON of a record built by hand. This compares the
    // whole record, so a row also fails when its input disturbs a member it does not name.
    void parseLayout_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        const auto whole = [](const MindEnvironmentRemotePrefs &prefs) {
            return QString::fromUtf8(QJsonDocument(prefs.toJson()).toJson(QJsonDocument::Compact));
        };
        const MindEnvironmentRemotePrefs empty;
        // A value that is not an object gives the default record, whatever its JSON type.
        QTest::newRow("text") << u"[\"x\"]"_s << whole(empty);
        QTest::newRow("number") << u"[3]"_s << whole(empty);
        QTest::newRow("array") << u"[[1]]"_s << whole(empty);
        MindEnvironmentRemotePrefs p;
        QTest::newRow("Notebook scope") << u"[{\"scope\":\"Notebook\"}]"_s << whole(p);
        // Unknown names and non-text items are dropped one by one, but repeats are kept: navy,
        // "Navy", 3, navy becomes navy, navy.
        p.favorites = {S::Navy, S::Navy};
        QTest::newRow("favourites") << u"[{\"favorites\":[\"navy\",\"Navy\",3,\"navy\"]}]"_s << whole(p);
        p = {};
        p.notebookStyles.insert(u"a"_s, S::Sepia);
        QTest::newRow("notebook styles") << u"[{\"notebookStyles\":{\"a\":\"sepia\",\"b\":\"unknown\"}}]"_s << whole(p);
        p = {};
        p.automation.enabled = true;
        QTest::newRow("automation enabled") << u"[{\"automation\":{\"enabled\":true}}]"_s << whole(p);
        p = {};
        // Hours are held to 0 to 23: 30 is read as 23 and -2 as 0.
        p.automation.darkFromHour = 23;
        QTest::newRow("hour 30") << u"[{\"automation\":{\"darkFromHour\":30}}]"_s << whole(p);
        p.automation.darkFromHour = 0;
        QTest::newRow("hour -2") << u"[{\"automation\":{\"darkFromHour\":-2}}]"_s << whole(p);
        p.automation.darkFromHour = 20;
        QTest::newRow("hour 20.5") << u"[{\"automation\":{\"darkFromHour\":20.5}}]"_s << whole(p);
        QTest::newRow("hour as text") << u"[{\"automation\":{\"darkFromHour\":\"20\"}}]"_s << whole(p);
        // Parsing keeps both modes on, although the store's setters never leave them so. p still
        // has the darkFromHour of 20 from the rows above while this input names no hour, so the
        // row also rests on 20 being the default.
        p.focusMode = p.presentationMode = true;
        QTest::newRow("both modes") << u"[{\"focusMode\":true,\"presentationMode\":true}]"_s << whole(p);
    }

    // The input is wrapped in an array so that a row can hand parse() any JSON type. Both sides
    // are written by the same toJson(), so the comparison does not depend on the order in which
    // members are written.
    void parseLayout()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const QJsonValue value = QJsonDocument::fromJson(json.toUtf8()).array().first();
        QCOMPARE(QString::fromUtf8(
                     QJsonDocument(MindEnvironmentRemotePrefs::parse(value).toJson()).toJson(QJsonDocument::Compact)),
            expected);
    }

    // darkFromHour is the first hour of night, lightFromHour the first of day.
    void theHourRule_data()
    {
        QTest::addColumn<int>("darkFrom");
        QTest::addColumn<int>("lightFrom");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("night");
        // With 20 and 7 the night runs over midnight: an hour counts as night from 20 on, or
        // before 7.
        QTest::newRow("19:59 day") << 20 << 7 << QTime(19, 59) << false;
        QTest::newRow("20:00 night") << 20 << 7 << QTime(20, 0) << true;
        QTest::newRow("6:59 night") << 20 << 7 << QTime(6, 59) << true;
        QTest::newRow("7:00 day") << 20 << 7 << QTime(7, 0) << false;
        // When the dark hour comes first in the day, the night is the plain span from 9:00 up to,
        // but not including, 17:00.
        QTest::newRow("9-17 at 9:00") << 9 << 17 << QTime(9, 0) << true;
        QTest::newRow("9-17 at 16:59") << 9 << 17 << QTime(16, 59) << true;
        QTest::newRow("9-17 at 17:00") << 9 << 17 << QTime(17, 0) << false;
        QTest::newRow("9-17 at 8:59") << 9 << 17 << QTime(8, 59) << false;
        // Equal hours make an empty night: it is day even within hour 8 itself.
        QTest::newRow("equal hours") << 8 << 8 << QTime(8, 30) << false;
    }

    // Paper is the day style and Ink the night style, so the style returned tells which side of
    // the rule the time fell on.
    void theHourRule()
    {
        QFETCH(int, darkFrom);
        QFETCH(int, lightFrom);
        QFETCH(QTime, time);
        QFETCH(bool, night);
        MindEnvironmentRemotePrefs prefs;
        prefs.automation = {true, false, S::Paper, S::Ink, darkFrom, lightFrom};
        // The system's appearance plays no part once the hours rule.
        for (const bool dark : {false, true})
            QCOMPARE(prefs.resolveAutomatedStyle(at(time.hour(), time.minute()), dark), night ? S::Ink : S::Paper);
    }

    // Automation beats the notebook's own style, and that beats the style passed in. The passed
    // style (Cream) comes back when the notebook has no entry or when no notebook is given.
    void precedence()
    {
        MindEnvironmentRemotePrefs prefs;
        prefs.scope = MindEnvironmentScope::notebook;
        prefs.notebookStyles.insert(u"nb"_s, S::Sage);
        const QDateTime noon = at(12, 0);
        QCOMPARE(prefs.resolvedStyleId(S::Cream, u"nb"_s, noon, false), S::Sage);
        QCOMPARE(prefs.resolvedStyleId(S::Cream, u"other"_s, noon, false), S::Cream);
        QCOMPARE(prefs.resolvedStyleId(S::Cream, std::nullopt, noon, false), S::Cream);
        prefs.automation.enabled = true;
        // With automation on, the notebook's Sage no longer counts: noon gives Default and 22:00
        // gives Navy.
        QCOMPARE(prefs.resolvedStyleId(S::Cream, u"nb"_s, noon, false), S::Default);
        QCOMPARE(prefs.resolvedStyleId(S::Cream, u"nb"_s, at(22, 0), true), S::Navy);
        prefs.automation.enabled = false;
        // The entry for "nb" is still in the record. The reading scope alone keeps it from being
        // used.
        prefs.scope = MindEnvironmentScope::reading;
        QCOMPARE(prefs.resolvedStyleId(S::Cream, u"nb"_s, noon, false), S::Cream);
    }

    // Covers the rules the setters keep on the layout record before it is stored or sent.
    void layoutSetters()
    {
        MindEnvironmentPreferencesStore store;
        for (const S style : {S::Ink, S::Navy, S::Sepia})
            store.toggleFavorite(style);
        // A second toggle takes a style out, and a third puts it back at the end, not in its old
        // place.
        store.toggleFavorite(S::Navy);
        QCOMPARE(store.remotePrefs().favorites, (QList<S> {S::Ink, S::Sepia}));
        store.toggleFavorite(S::Navy);
        QCOMPARE(store.remotePrefs().favorites, (QList<S> {S::Ink, S::Sepia, S::Navy}));

        // The two modes exclude each other and the last one switched on wins, so setting focus has
        // to clear presentation.
        store.setPresentationMode(true);
        store.setFocusMode(true);
        QVERIFY(store.remotePrefs().focusMode);
        QVERIFY(!store.remotePrefs().presentationMode);
        store.setAutomationDarkFromHour(24);
        store.setAutomationLightFromHour(-3);
        QCOMPARE(store.remotePrefs().automation.darkFromHour, 23);
        QCOMPARE(store.remotePrefs().automation.lightFromHour, 0);
        // A style for no notebook is refused without a trace: the record stays as it was and no
        // key is marked for sending.
        const QStringList before = store.pendingLayoutKeys();
        store.setNotebookStyle(QString(), S::Mono);
        QVERIFY(store.remotePrefs().notebookStyles.isEmpty());
        QCOMPARE(store.pendingLayoutKeys(), before);
        // The record outlives the run.
        MindEnvironmentPreferencesStore reloaded;
        QCOMPARE(reloaded.remotePrefs(), store.remotePrefs());
    }

    // Favourites lead in the order they were chosen, not in the order of the enum. The others
    // follow in the order they were passed in, and no style appears twice.
    void favouritesComeFirst()
    {
        MindEnvironmentPreferencesStore store;
        store.toggleFavorite(S::Navy);
        store.toggleFavorite(S::Default);
        const auto all = MindReadingStyleIdRawValues.all();
        const QList<S> ordered = store.orderedStyleIds(QList<S>(all.begin(), all.end()));
        QList<S> expected {S::Navy, S::Default};
        for (const S style : all) {
            if (style != S::Navy && style != S::Default)
                expected.append(style);
        }
        QCOMPARE(ordered, expected);
    }

    // The texture of the Default style follows the theme, while Sepia keeps its own even under
    // Dark. The four dark styles have none under any light theme tried here. Resource names must
    // match in full: "noise" does not find "noise-fine".
    void texturesOfTheStyles()
    {
        using T = MindTextureId;
        QCOMPARE(MindEnvironmentTextures::texture(S::Default, UiTheme::Paper), T::PaperGrain);
        QCOMPARE(MindEnvironmentTextures::texture(S::Default, UiTheme::Dark), std::nullopt);
        QCOMPARE(MindEnvironmentTextures::texture(S::Default, UiTheme::System), T::NoiseFine);
        QCOMPARE(MindEnvironmentTextures::texture(S::Sepia, UiTheme::Dark), T::CanvasWarm);
        QCOMPARE(MindEnvironmentTextures::texture(S::Linen, UiTheme::Light), T::LinenWeave);
        for (const S dark : {S::Ink, S::Navy, S::Aurora, S::DeepFocus})
            QCOMPARE(MindEnvironmentTextures::texture(dark, UiTheme::Light), std::nullopt);
        QCOMPARE(MindEnvironmentTextures::gelOpacityMultiplier(S::Frost), 0.55);
        QCOMPARE(MindEnvironmentTextures::gelOpacityMultiplier(S::Ink), 1.0);
        QCOMPARE(MindEnvironmentTextures::gelOpacityMultiplier(S::DeepFocus), 1.0);
        QCOMPARE(MindTextures::fromResourceName(u"noise-fine"_s), T::NoiseFine);
        QCOMPARE(MindTextures::fromResourceName(u"noise"_s), std::nullopt);
    }

    // Five slider steps within the debounce send one push with the last value.
    void oneDebouncedPushCarriesTheLastValue()
    {
        MindEnvironmentPreferencesStore store;
        for (const int blur : {1, 2, 3, 4, 5})
            store.setGlassBlur(blur);
        // No pull is needed before this push, in contrast to the layout changes tested further
        // down.
        QTRY_COMPARE(puts(), 1);
        QCOMPARE(accountPrefs().value(u"overrides"_s).toObject().value(u"glassBlur"_s).toInt(), 5);
        // Waits on after the push has arrived, so that a second one still pending would have time
        // to show up and be counted.
        QTest::qWait(800);
        QCOMPARE(puts(), 1);
    }

    // An empty colour is merely absent from the patch, and merging such a patch would leave the
    // account's colour standing. The clear therefore has to remove the members by name, even
    // though this new store never held them itself. The scope is there to show that the rest of
    // the record survives.
    void clearedColoursLeaveTheAccountCopy()
    {
        m_cloud->domains[u"mind"_s] = QJsonObject {{u"mind_environment_prefs"_s,
            parsed("{\"overrides\":{\"background\":\"#000000\",\"accent\":\"#FFFFFF\",\"imageBlur\":3},"
                   "\"scope\":\"notebook\"}")}};
        MindEnvironmentPreferencesStore store;
        store.clearColorOverrides();
        QTRY_COMPARE(puts(), 1);
        const QJsonObject overrides = accountPrefs().value(u"overrides"_s).toObject();
        QVERIFY(!overrides.contains(u"background"_s));
        QVERIFY(!overrides.contains(u"accent"_s));
        QCOMPARE(accountPrefs().value(u"scope"_s).toString(), u"notebook"_s);
        // The removal went with that push only: a colour set afterwards is sent and kept.
        store.setBodyHex(u"#222"_s);
        QTRY_COMPARE(puts(), 2);
        QCOMPARE(accountPrefs().value(u"overrides"_s).toObject().value(u"body"_s).toString(), u"#222222"_s);
    }

    // Before any pull the record only holds this device's view: nothing is sent until the pulled
    // one is in, and the toggle is then made over the account's favourites.
    void aFavouriteToggledBeforeTheFirstPullKeepsTheAccountsOthers()
    {
        // The account's list holds two styles that this device has never seen.
        const QJsonObject account = parsed(R"({"favorites":["navy","sepia"],"scope":"reading"})");
        m_cloud->domains[u"mind"_s] = QJsonObject {{u"mind_environment_prefs"_s, account}};
        MindEnvironmentPreferencesStore store;
        store.toggleFavorite(S::Paper);
        QTest::qWait(600);
        QCOMPARE(puts(), 0);
        // The waiting toggle is applied again on top of the pulled list, so Paper joins Navy and
        // Sepia. Sending the device's own view would have left the account with Paper alone.
        store.applyPulledPrefs(account);
        QCOMPARE(store.remotePrefs().favorites, (QList<S> {S::Navy, S::Sepia, S::Paper}));
        QTRY_COMPARE(puts(), 1);
        QCOMPARE(accountPrefs().value(u"favorites"_s).toArray(), (QJsonArray {u"navy"_s, u"sepia"_s, u"paper"_s}));
        QCOMPARE(accountPrefs().value(u"scope"_s).toString(), u"reading"_s);
    }

    // A second change within the debounce carries the first one's keys too.
    void twoQuickChangesBothArrive()
    {
        MindEnvironmentPreferencesStore store;
        // Even an empty record counts as the first pull. Without this call the layout changes
        // below would be held back.
        store.applyPulledPrefs({});
        store.setFocusMode(true);
        store.toggleFavorite(S::Ink);
        store.setScope(MindEnvironmentScope::notebook);
        QTRY_COMPARE(puts(), 1);
        const QJsonObject prefs = accountPrefs();
        QCOMPARE(prefs.value(u"focusMode"_s).toBool(), true);
        QCOMPARE(prefs.value(u"presentationMode"_s).toBool(), false);
        QCOMPARE(prefs.value(u"favorites"_s).toArray(), QJsonArray {u"ink"_s});
        QCOMPARE(prefs.value(u"scope"_s).toString(), u"notebook"_s);
        QVERIFY(store.pendingLayoutKeys().isEmpty());
    }

    // Without a token the layout change waits and leaves with the next push.
    void aLayoutChangeWithoutATokenGoesWithTheNext()
    {
        MindEnvironmentPreferencesStore store;
        store.applyPulledPrefs({});
        // The token goes after the pull, so its absence is the only thing that holds the push
        // back.
        m_host.token.reset();
        store.setPresentationMode(true);
        QTest::qWait(600);
        QCOMPARE(puts(), 0);
        // Switching one mode marks both keys, because it may have turned the other one off and the
        // account has to hear of both.
        QCOMPARE(store.pendingLayoutKeys(), (QStringList {u"focusMode"_s, u"presentationMode"_s}));
        m_host.token = u"tok"_s;
        store.setAutomationEnabled(true);
        QTRY_COMPARE(puts(), 1);
        QCOMPARE(accountPrefs().value(u"presentationMode"_s).toBool(), true);
        QCOMPARE(accountPrefs().value(u"automation"_s).toObject().value(u"enabled"_s).toBool(), true);
    }

    // The overrides push and the layout push, in flight together, keep each other's members.
    void overlappingPushesKeepEachOthersMembers()
    {
        // Answers are held so that the first push stays in flight for as long as the test needs.
        m_service->holdResponses();
        MindEnvironmentPreferencesStore store;
        store.applyPulledPrefs({});
        store.setGlassBlur(7);
        store.toggleFavorite(S::Frost);
        QTRY_VERIFY(m_service->heldCount() >= 1);
        // Past both debounces: the overrides push is asked for while the layout one is in flight.
        QTest::qWait(800);
        // Both debounces have run out, yet only one request is waiting. The other push must wait
        // for the first to be answered, or it could write back a record read before that one
        // landed.
        QCOMPARE(m_service->heldCount(), 1);
        m_service->releaseHeld();
        QTRY_COMPARE(puts(), 2);
        QTRY_COMPARE(accountPrefs().value(u"overrides"_s).toObject().value(u"glassBlur"_s).toInt(), 7);
        QCOMPARE(accountPrefs().value(u"favorites"_s).toArray(), QJsonArray {u"frost"_s});
    }

    // The preference pull reaches the shared store through the handler it installs.
    void thePullAppliesTheObjectThroughTheInstalledHandler()
    {
        // The handler has to be in place before the sync runs, since it is the only way from the
        // pulled preferences to the store.
        MindEnvironmentPreferencesStore::installSyncHandler();
        m_cloud->recordBody = QByteArray(R"({"polish_mode":"email","mind_environment_prefs":{)"
                                         R"("overrides":{"glassBlur":11,"accent":"#336699"},)"
                                         R"("favorites":["aurora"],"focusMode":true}})");
        ConfigStore config;
        runTask(SyncService::syncPreferences(m_host.base, u"tok"_s, config));
        // Looks at the shared store and not at one made here, because that is the store the
        // handler feeds.
        MindEnvironmentPreferencesStore &shared = MindEnvironmentPreferencesStore::shared();
        QCOMPARE(shared.glassBlur(), 11);
        QCOMPARE(shared.overrideAccentHex(), u"#336699"_s);
        QCOMPARE(shared.remotePrefs().favorites, QList<S> {S::Aurora});
        QVERIFY(shared.remotePrefs().focusMode);
        // Pulled values are not sent back.
        QTest::qWait(800);
        QCOMPARE(puts(), 0);
        QCOMPARE(MindAppearanceSink::shared().remoteLayoutMember(u"favorites"_s).value(),
            QJsonValue(QJsonArray {u"aurora"_s}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindEnvironmentPrefs)
#include "tst_mindenvironmentprefs.moc"
