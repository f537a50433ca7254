#include <QtTest>

#include "foundation/config/AppConfig.h"
#include "foundation/config/ConfigFixtures.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

QJsonObject parsedConfig(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestAppConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyObjectGivesTheAbsentDefaults()
    {
        const std::optional<AppConfig> config = AppConfig::fromJson({});
        QVERIFY(!config->hubURL);
        QCOMPARE(config->configSchemaVersion, qint64(0));
        AppConfig expected = AppConfig::defaults();
        expected.hubURL.reset();
        expected.configSchemaVersion = 0;
        // A fresh installation picks its dictation languages from the desktop; an absent key reads as the record's own.
        expected.dictationLanguages = DictationLanguagePreferences();
        QCOMPARE(*config, expected);
        QCOMPARE(AppConfig::defaults().hubURL, std::optional(AppConfig::kHubOrigin));
        QCOMPARE(AppConfig::defaults().apiBaseURL, AppConfig::kProductionApiBase);
    }

    // One row per rule: the JSON given, whether every key in it is read (else the one key it has
    // takes its default and is named), and the field it should set.
    void decodeRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("engine null") << R"({"engine_mode":null})"_ba << true << "engine"
                                     << "auto";
        QTest::newRow("engine unknown") << R"({"engine_mode":"turbo"})"_ba << false << ""
                                        << "";
        QTest::newRow("engine number") << R"({"engine_mode":3})"_ba << false << ""
                                       << "";
        QTest::newRow("language number") << R"({"ui_language":5})"_ba << false << ""
                                         << "";
        QTest::newRow("language unchecked") << R"({"ui_language":"xx"})"_ba << true << "language"
                                            << "xx";
        QTest::newRow("theme slate") << R"({"ui_theme":"slate"})"_ba << true << "theme"
                                     << "medium";
        QTest::newRow("theme unknown") << R"({"ui_theme":"neon"})"_ba << true << "theme"
                                       << "light";
        QTest::newRow("theme number") << R"({"ui_theme":1})"_ba << false << ""
                                      << "";
        QTest::newRow("legacy controlSpace") << R"({"hotkey":"controlSpace"})"_ba << true << "dictation"
                                             << "Ctrl+Space hold";
        QTest::newRow("legacy rightOption") << R"({"hotkey":"rightOption"})"_ba << true << "dictation"
                                            << "Right Alt hold";
        QTest::newRow("binding wins")
            << R"({"hotkey":"rightOption","dictation_hotkey":{"kind":"chord","keyCode":9,"modifiers":1048576,"trigger":"tap"}})"_ba
            << true << "dictation"
            << "Super+V tap";
        QTest::newRow("binding null") << R"({"hotkey":"controlSpace","dictation_hotkey":null})"_ba << true
                                      << "dictation"
                                      << "Ctrl+Space hold";
        QTest::newRow("binding broken") << R"({"dictation_hotkey":{"kind":"chord"}})"_ba << false << ""
                                        << "";
        QTest::newRow("hotkey unknown") << R"({"hotkey":"capsLock"})"_ba << false << ""
                                        << "";
        QTest::newRow("paste-last absent") << R"({})"_ba << true << "pasteLast"
                                           << "Ctrl+Super+V tap";
        QTest::newRow("paste-last null") << R"({"paste_last_hotkey":null})"_ba << true << "pasteLast"
                                         << "Ctrl+Super+V tap";
        QTest::newRow("sync both") << R"({"notes_storage":"cloud_sync","cloud_history_sync":true})"_ba << true
                                   << "cloudSync"
                                   << "true";
        QTest::newRow("sync storage only") << R"({"notes_storage":"cloud_sync"})"_ba << true << "cloudSync"
                                           << "false";
        QTest::newRow("sync history only") << R"({"cloud_history_sync":true})"_ba << true << "cloudSync"
                                           << "false";
        QTest::newRow("sync explicit")
            << R"({"notes_storage":"cloud_sync","cloud_history_sync":true,"cloud_sync_enabled":false})"_ba << true
            << "cloudSync"
            << "false";
        QTest::newRow("sync mistyped") << R"({"cloud_sync_enabled":"yes"})"_ba << false << ""
                                       << "";
        QTest::newRow("storage case name") << R"({"notes_storage":"cloudSync"})"_ba << false << ""
                                           << "";
        QTest::newRow("max items fraction") << R"({"clipboard_max_items":2.5})"_ba << false << ""
                                            << "";
        QTest::newRow("max items huge") << R"({"clipboard_max_items":1e300})"_ba << false << ""
                                        << "";
        QTest::newRow("max items negative") << R"({"clipboard_max_items":-4})"_ba << true << "maxItems"
                                            << "-4";
        QTest::newRow("retention unknown") << R"({"history_retention":"days14"})"_ba << false << ""
                                           << "";
        QTest::newRow("notify lacks updates") << R"({"notification_preferences":{"tips":false}})"_ba << true << "notify"
                                              << "tips off";
        QTest::newRow("notify mistyped") << R"({"notification_preferences":{"tips":1}})"_ba << false << ""
                                         << "";
        QTest::newRow("styles partial") << R"({"writing_styles":{"personal":"formal"}})"_ba << false << ""
                                        << "";
        QTest::newRow("languages partial") << R"({"dictation_languages":{"autoDetect":false}})"_ba << false << ""
                                           << "";
        QTest::newRow("transforms no items") << R"({"custom_transforms":{}})"_ba << false << ""
                                             << "";
        QTest::newRow("transforms null") << R"({"custom_transforms":null})"_ba << true << "transforms"
                                         << "0";
        QTest::newRow("hub null") << R"({"hub_url":null})"_ba << true << "hub"
                                  << "";
        QTest::newRow("hub number") << R"({"hub_url":7})"_ba << false << ""
                                    << "";
        QTest::newRow("origin mistyped") << R"({"recording_hud_origin_x":"left"})"_ba << false << ""
                                         << "";
        QTest::newRow("unknown keys kept aside") << R"({"future_key":{"a":1},"hub_url":"h"})"_ba << true << "hub"
                                                 << "h";
        QTest::newRow("hud one bad enum")
            << R"({"hud_config":{"surfaceTheme":"sepia","micStyle":"dot"},"engine_mode":"cloud"})"_ba << false << "hud"
            << "dark dot bottomCenter 8 accent cloud";
        QTest::newRow("hud wrong types")
            << R"({"hud_config":{"anchorPreset":3,"quickMenuActions":{"dictate":false},"accentColor":"red"}})"_ba
            << false << "hud"
            << "dark capsule bottomCenter 7 accent auto";
        QTest::newRow("hud not an object") << R"({"hud_config":[1],"engine_mode":"cloud"})"_ba << false << "hud"
                                           << "dark capsule bottomCenter 8 accent cloud";
    }

    void decodeRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QStringList unreadable;
        const QJsonObject object = parsedConfig(json);
        const std::optional<AppConfig> config = AppConfig::fromJson(object, &unreadable);
        QCOMPARE(unreadable.isEmpty(), decodes);
        if (field.isEmpty()) {
            QCOMPARE(unreadable, QStringList {object.begin().key()});
            QCOMPARE(*config, AppConfig::fromJson({}));
            return;
        }
        const auto describe = [](const std::optional<HotkeyBinding> &b) {
            return b ? b->displayName() + (b->trigger == HotkeyTrigger::Tap ? u" tap"_s : u" hold"_s) : u"none"_s;
        };
        QString actual;
        if (field == u"engine")
            actual = toRaw(config->engineMode);
        else if (field == u"language")
            actual = config->uiLanguage;
        else if (field == u"theme")
            actual = toRaw(config->uiTheme);
        else if (field == u"dictation")
            actual = describe(config->dictationHotkey);
        else if (field == u"pasteLast")
            actual = describe(config->pasteLastHotkey);
        else if (field == u"cloudSync")
            actual = config->cloudSyncEnabled ? u"true"_s : u"false"_s;
        else if (field == u"maxItems")
            actual = QString::number(config->clipboardMaxItems);
        else if (field == u"notify")
            actual = config->notificationPreferences.tips || !config->notificationPreferences.updates ? u"wrong"_s
                                                                                                      : u"tips off"_s;
        else if (field == u"transforms")
            actual = QString::number(config->customTransforms.items.size());
        else if (field == u"hub")
            actual = config->hubURL.value_or(QString());
        else if (field == u"hud") {
            const HudConfig &hud = config->hudConfig;
            actual = QStringList {toRaw(hud.surfaceTheme), toRaw(hud.micStyle), toRaw(hud.anchorPreset),
                QString::number(hud.quickMenuActions.enabledCount()),
                hud.accentColor == HudAccentColor {} ? u"accent"_s : u"custom"_s, toRaw(config->engineMode)}
                         .join(u' ');
        }
        QCOMPARE(actual, expected);
    }

    void hudFallbacksAreNamed()
    {
        QStringList unreadable, missing;
        const AppConfig config = AppConfig::fromJson(
            parsedConfig(R"({"hud_config":{"surfaceTheme":"sepia","quickMenuActions":{"dictate":false}}})"),
            &unreadable, &missing);
        QVERIFY(!config.hudConfig.quickMenuActions.dictate);
        QCOMPARE(unreadable, QStringList {u"hud_config.surfaceTheme"_s});
        QVERIFY(missing.contains(u"quickMenuActions.settings"_s));
        QVERIFY(missing.contains(u"micScale"_s));
        unreadable.clear();
        missing.clear();
        AppConfig::fromJson(QJsonObject {{u"hud_config"_s, HudConfig {}.toJson()}}, &unreadable, &missing);
        AppConfig::fromJson(parsedConfig(R"({})"), &unreadable, &missing);
        QVERIFY(unreadable.isEmpty());
        QVERIFY(missing.isEmpty());
    }

    // Each bad value costs only itself; a newer version's keys and schema come back out as they were.
    void badValuesCostOnlyThemselves()
    {
        QStringList unreadable;
        const AppConfig config
            = AppConfig::fromJson(parsedConfig(R"({"engine_mode":5,"ui_theme":[],"paste_method":"clipboard",
            "cancel_hotkey":{"kind":"chord","keyCode":1099511627776,"modifiers":0,"trigger":"tap"},
            "clipboard_max_items":42,"hotkey":"controlSpace","ui_language":"de","config_schema_version":7,
            "future_feature":{"level":3},"future_list":[1,"a"]})"),
                &unreadable);
        QCOMPARE(unreadable, (QStringList {u"engine_mode"_s, u"cancel_hotkey"_s, u"ui_theme"_s}));
        QCOMPARE(config.engineMode, EngineMode::Auto);
        QCOMPARE(config.cancelHotkey, std::optional(AppConfig::defaultCancelHotkey()));
        QCOMPARE(config.pasteMethod, PasteMethod::Clipboard);
        QCOMPARE(config.clipboardMaxItems, qint64(42));
        QCOMPARE(config.uiLanguage, u"de"_s);
        QCOMPARE(config.dictationHotkey, std::optional(HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace)));
        const QJsonObject written = config.toJson();
        QCOMPARE(written.value(u"future_feature"_s), QJsonValue(QJsonObject {{u"level"_s, 3}}));
        QCOMPARE(written.value(u"future_list"_s), QJsonValue(QJsonArray {1, u"a"_s}));
        QCOMPARE(written.value(u"config_schema_version"_s).toInteger(), qint64(7));
        QCOMPARE(AppConfig::fromJson(written), config);
    }

    void fullyPopulatedRoundTrip()
    {
        const AppConfig original = murmela::test::populatedConfig();
        const QJsonObject object = original.toJson();
        QCOMPARE(object.size(), 40);
        QStringList unreadable;
        const AppConfig back = AppConfig::fromJson(object, &unreadable);
        QVERIFY(unreadable.isEmpty());
        QCOMPARE(back.hudConfig, original.hudConfig);
        QCOMPARE(back.customTransforms, original.customTransforms);
        QCOMPARE(back, original);
        QCOMPARE(object.value(u"hud_config"_s).toObject().size(), 18);
    }

    void encodingRules()
    {
        AppConfig config;
        config.hotkey = HotkeyMode::Fn;
        config.dictationHotkey = HotkeyBinding::fromLegacy(HotkeyMode::RightOption);
        config.pasteLastHotkey.reset();
        config.dictationHotkey.reset();
        config.hotkey = HotkeyMode::ControlSpace;
        QJsonObject object = config.toJson();
        // An empty slot is written as its default, the dictation slot from the stored mode.
        QCOMPARE(json::decode<HotkeyBinding>(object.value(u"paste_last_hotkey"_s).toObject()),
            std::optional(AppConfig::defaultPasteLastHotkey()));
        QCOMPARE(json::decode<HotkeyBinding>(object.value(u"dictation_hotkey"_s).toObject()),
            std::optional(HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace)));
        for (const char *key : {"hub_url", "microphone_device_id", "recording_hud_origin_x", "recording_hud_origin_y"})
            QVERIFY2(!object.contains(QLatin1String(key)), key);
        QCOMPARE(object.size(), 36);

        // "hotkey" follows a binding of legacy shape, and otherwise keeps the stored mode.
        config.hotkey = HotkeyMode::Fn;
        config.dictationHotkey = HotkeyBinding::fromLegacy(HotkeyMode::RightOption);
        QCOMPARE(config.toJson().value(u"hotkey"_s).toString(), u"rightOption"_s);
        config.dictationHotkey = HotkeyBinding {HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Tap};
        QCOMPARE(config.toJson().value(u"hotkey"_s).toString(), u"fn"_s);
    }

    // A file that names no dictation key takes the desktop's default: Right Ctrl, or on Wayland
    // Ctrl+Alt+Space held (the portal binds Ctrl without its side); a key it names, in either
    // form, stands on both.
    void aFileWithoutADictationKeyTakesTheDesktopsDefault_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none, X11") << "{}"_ba << false << u"Right Ctrl"_s;
        QTest::newRow("none, Wayland") << "{}"_ba << true << u"Ctrl+Alt+Space"_s;
        QTest::newRow("null, Wayland") << R"({"dictation_hotkey":null})"_ba << true << u"Ctrl+Alt+Space"_s;
        QTest::newRow("the older key, Wayland") << R"({"hotkey":"fn"})"_ba << true << u"Right Ctrl"_s;
        QTest::newRow("a binding, Wayland")
            << R"({"dictation_hotkey":{"kind":"modifierOnly","keyCode":61,"modifiers":0}})"_ba << true
            << u"Right Alt"_s;
    }

    void aFileWithoutADictationKeyTakesTheDesktopsDefault()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, wayland);
        QFETCH(QString, expected);
        AppConfig::useWaylandDefaults(wayland);
        const AppConfig config = AppConfig::fromJson(parsedConfig(json));
        const AppConfig fresh;
        const std::optional<HotkeyBinding> installed = AppConfig::defaults().dictationHotkey;
        AppConfig::useWaylandDefaults(false);
        QCOMPARE(config.dictationHotkey->displayName(), expected);
        QCOMPARE(config.dictationHotkey->trigger, HotkeyTrigger::Hold);
        // A fresh record and a fresh installation have it too.
        if (json == "{}") {
            QCOMPARE(fresh.dictationHotkey, config.dictationHotkey);
            QCOMPARE(installed, config.dictationHotkey);
        }
        // Written out, the key is named, and read back on the other desktop it stays.
        AppConfig::useWaylandDefaults(!wayland);
        const AppConfig reread = AppConfig::fromJson(config.toJson());
        AppConfig::useWaylandDefaults(false);
        QCOMPARE(reread.dictationHotkey, config.dictationHotkey);
    }

    void defaultsFollowTheSystemLanguage()
    {
        AppConfig russian = AppConfig::makeDefaults({u"ru-RU"_s});
        const AppConfig english = AppConfig::makeDefaults({});
        QCOMPARE(russian.uiLanguage, u"ru"_s);
        QCOMPARE(english.uiLanguage, u"en"_s);
        russian.uiLanguage = english.uiLanguage;
        russian.dictationLanguages = english.dictationLanguages;
        QCOMPARE(russian, english);
    }

    // A fresh installation dictates what the device transcribes and the desktop's own language.
    void firstStartDictatesTheDevicesAndTheDesktopsLanguages_data()
    {
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("English desktop") << QStringList {u"en-US"_s} << QStringList {u"en"_s};
        QTest::newRow("no desktop language") << QStringList {} << QStringList {u"en"_s};
        QTest::newRow("Russian desktop") << QStringList {u"ru-RU"_s, u"en-US"_s} << QStringList {u"en"_s, u"ru"_s};
        QTest::newRow("a POSIX locale name") << QStringList {u"de_AT"_s} << QStringList {u"en"_s, u"de"_s};
        QTest::newRow("an unknown language first")
            << QStringList {u"eo"_s, u"fr-CA"_s} << QStringList {u"en"_s, u"fr"_s};
    }

    void firstStartDictatesTheDevicesAndTheDesktopsLanguages()
    {
        QFETCH(QStringList, desktop);
        const AppConfig config = AppConfig::makeDefaults(desktop);
        QTEST(config.dictationLanguages.languages, "languages");
        QVERIFY(config.dictationLanguages.autoDetect);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
