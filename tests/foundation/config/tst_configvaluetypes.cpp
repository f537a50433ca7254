/*
 * Checks the configuration value types at their boundaries: conversion between enums and stored
 * text, JSON decoding and encoding, and the rules that pick a fallback, a key label or a prompt.
 * The slots share no state, so they do not depend on running in a given order. Where a slot has a
 * twin ending in _data, Qt Test calls the twin first to fill a table, then runs the slot once per
 * row. The slot fetches its columns by name, so the name and type in QFETCH must agree with
 * addColumn.
 */
#include <QtTest>

#include "base/JsonCodec.h"
#include "foundation/config/AppLanguage.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/HistoryRetention.h"
#include "foundation/config/HotkeyBinding.h"
#include "foundation/config/NotificationPreferences.h"
#include "foundation/config/UiTheme.h"
#include "foundation/transforms/CustomTransformsCollection.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Malformed text raises no error here: fromJson returns a null document, whose object() is empty.
// Keep the literals valid, above all in checks that expect a rejection, or they would pass because
// the keys are missing.
QJsonObject parsed(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Name and prompt are read as UTF-8, so a row can spell an accented letter as byte escapes. The
// shortcut and updatedAt fields keep their defaults, which transformJson relies on when it expects
// four keys.
CustomTransform transform(const QString &id, const char *name, const char *prompt, bool enabled = true)
{
    CustomTransform t;
    t.id = id;
    t.name = QString::fromUtf8(name);
    t.prompt = QString::fromUtf8(prompt);
    t.enabled = enabled;
    return t;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, apart from the
// _data twins. A plain helper therefore belongs in the namespace above, not among the slots.
class TestConfigValueTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Raw text must match in spelling and case, because it is what gets stored: "slate" converts,
    // while "Dark" and the empty string give no value instead of a default.
    void rawValuesAreExact()
    {
        QCOMPARE(fromRaw<PunctEngine>(u"rules_pause"), std::optional(PunctEngine::RulesPause));
        QCOMPARE(fromRaw<NotesStorage>(u"cloud_sync"), std::optional(NotesStorage::CloudSync));
        QVERIFY(!fromRaw<NotesStorage>(u"localOnly"));
        QVERIFY(!fromRaw<PolishMode>(u"Email"));
        QVERIFY(!fromRaw<EngineMode>(u""));
        QVERIFY(!fromRaw<UiTheme>(u"Dark"));
        QCOMPARE(fromRaw<UiTheme>(u"slate"), std::optional(UiTheme::Slate));
        QCOMPARE(toRaw(PrivacyMode::Private), QStringLiteral("private"));
        QCOMPARE(toRaw(AppLanguage::ZhHans), QStringLiteral("zh-Hans"));
        // The order counts as well as the members, so adding, removing or moving a level has to be
        // matched in this list.
        const auto levels = AutoCleanupLevelRawValues.all();
        QCOMPARE(std::vector(levels.begin(), levels.end()),
            (std::vector {AutoCleanupLevel::None, AutoCleanupLevel::Light, AutoCleanupLevel::Standard,
                AutoCleanupLevel::Aggressive}));
    }

    // A preferred locale code is reduced to a supported language by its dash-separated parts, with
    // English as the fallback.
    void languageFromPreferred_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::newRow("ru") << "ru"
                            << "ru";
        QTest::newRow("en-GB") << "en-GB"
                               << "en";
        QTest::newRow("de-AT") << "de-AT"
                               << "de";
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN"
                                    << "zh-Hans";
        // Traditional script has no language of its own here, so both Chinese scripts end at
        // zh-Hans.
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW"
                                    << "zh-Hans";
        // Portuguese resolves to pt-BR whatever the region, its absence or its letter case, as
        // this row and the next two show.
        QTest::newRow("pt-PT") << "pt-PT"
                               << "pt-BR";
        QTest::newRow("pt") << "pt"
                            << "pt-BR";
        QTest::newRow("PT-br") << "PT-br"
                               << "pt-BR";
        QTest::newRow("uk") << "uk"
                            << "en";
        // An underscore does not separate the region, so "de_DE" is an unknown code and falls back
        // to English, unlike "de-AT" above.
        QTest::newRow("underscore") << "de_DE"
                                    << "en";
        QTest::newRow("C locale") << "C"
                                  << "en";
    }

    void languageFromPreferred()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QCOMPARE(toRaw(appLanguageFromPreferred(code)), language);
    }

    // Unlike the exact fromRaw lookup, normalize trims white space and ignores case, and gives a
    // theme for unknown text too, namely Light.
    void themeNormalisation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<UiTheme>("theme");
        QTest::newRow("padded") << " \tDark\n" << UiTheme::Dark;
        QTest::newRow("upper") << "SYSTEM" << UiTheme::System;
        // The old name folds into Medium here, whereas fromRaw on "slate" still returns Slate.
        QTest::newRow("slate") << "SlAtE" << UiTheme::Medium;
        QTest::newRow("empty") << "" << UiTheme::Light;
        QTest::newRow("unknown") << "neon" << UiTheme::Light;
        // The whole word must match; starting with "medium" is not enough.
        QTest::newRow("longer") << "mediums" << UiTheme::Light;
    }

    void themeNormalisation()
    {
        QFETCH(QString, text);
        QFETCH(UiTheme, theme);
        QCOMPARE(UiThemes::normalize(text), theme);
    }

    void themeGroups()
    {
        // Slate has no primary choice of its own: paired with Medium it counts as selected, paired
        // with itself it does not. This agrees with normalize folding "slate" into Medium.
        QVERIFY(UiThemes::isPrimarySelected(UiTheme::Medium, UiTheme::Slate));
        QVERIFY(!UiThemes::isPrimarySelected(UiTheme::Slate, UiTheme::Slate));
        QVERIFY(!UiThemes::isPrimarySelected(UiTheme::Light, UiTheme::System));
        QVERIFY(!UiThemes::isAdvanced(UiTheme::Slate));
        QVERIFY(UiThemes::isAdvanced(UiTheme::Paper));
        QCOMPARE(UiThemes::l10nDescKey(UiTheme::Medium), QStringLiteral("settings.appearance.presetDesc.medium"));
    }

    // An absent value and an unsupported number both become 30 days. Zero is a real setting,
    // meaning forever, and must not be confused with absence; days() maps Forever back to 0, so
    // the value survives a round trip.
    void retentionFromRemote()
    {
        QCOMPARE(historyRetentionFromRemote(std::nullopt), HistoryRetention::Days30);
        QCOMPARE(historyRetentionFromRemote(0), HistoryRetention::Forever);
        QCOMPARE(historyRetentionFromRemote(7), HistoryRetention::Days7);
        QCOMPARE(historyRetentionFromRemote(90), HistoryRetention::Days90);
        // 14 lies between two supported periods but is not rounded to the nearer one, 7; it takes
        // the 30-day default.
        QCOMPARE(historyRetentionFromRemote(14), HistoryRetention::Days30);
        QCOMPARE(days(HistoryRetention::Forever), 0);
    }

    void notificationPreferences()
    {
        // A JSON null is treated like a missing key and leaves the default, true for updates,
        // while a real false is kept.
        auto prefs = json::decode<NotificationPreferences>(parsed(R"({"tips":false,"updates":null})"));
        QVERIFY(prefs);
        QVERIFY(!prefs->tips);
        QVERIFY(prefs->updates);
        // A value of the wrong type fails the whole decode instead of falling back to the default
        // for that key.
        QVERIFY(!json::decode<NotificationPreferences>(parsed(R"({"mind":"no"})")));
        QCOMPARE(json::encode(NotificationPreferences {}).size(), 8);

        // The cloud reader is lenient where json::decode is strict: the string "off" is skipped
        // and tips stays true, and the valid false beside it is still applied. The key "self"
        // fills the field selfCat.
        const auto fromCloud = NotificationPreferences::fromCloud(parsed(R"({"tips":"off","self":false})"));
        QVERIFY(fromCloud.tips);
        QVERIFY(!fromCloud.selfCat);
        QCOMPARE(NotificationPreferences::fromCloud(std::nullopt), NotificationPreferences {});
        // The default passed to value() is true, so a missing "self" key would fail this check
        // instead of passing as false.
        QCOMPARE(fromCloud.cloudPayload().value(QStringLiteral("self"), true), false);
        QCOMPARE(fromCloud.cloudPayload().size(), 8);
    }

    // Kind, key code and modifiers are required, while trigger may be missing or null and then
    // means Hold. In rows that must not decode, the trigger column is a filler that is not
    // compared.
    void hotkeyBindingJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<HotkeyTrigger>("trigger");
        QTest::newRow("no trigger") << R"({"kind":"chord","keyCode":49,"modifiers":262144})" << true
                                    << HotkeyTrigger::Hold;
        QTest::newRow("null trigger") << R"({"kind":"chord","keyCode":49,"modifiers":0,"trigger":null})" << true
                                      << HotkeyTrigger::Hold;
        QTest::newRow("tap") << R"({"kind":"chord","keyCode":49,"modifiers":0,"trigger":"tap"})" << true
                             << HotkeyTrigger::Tap;
        QTest::newRow("bad trigger") << R"({"kind":"chord","keyCode":49,"modifiers":0,"trigger":"press"})" << false
                                     << HotkeyTrigger::Hold;
        QTest::newRow("bad kind") << R"({"kind":"combo","keyCode":49,"modifiers":0})" << false << HotkeyTrigger::Hold;
        QTest::newRow("no modifiers") << R"({"kind":"chord","keyCode":49})" << false << HotkeyTrigger::Hold;
        // 65536 is one more than a 16-bit key code can hold, so it must be refused; wrapping would
        // turn it into key 0.
        QTest::newRow("key code too big")
            << R"({"kind":"chord","keyCode":65536,"modifiers":0})" << false << HotkeyTrigger::Hold;
        QTest::newRow("negative modifiers")
            << R"({"kind":"chord","keyCode":1,"modifiers":-1})" << false << HotkeyTrigger::Hold;
        // 1e300 is a valid JSON number but far beyond 64 bits, so the range has to be checked
        // before converting it to an integer.
        QTest::newRow("huge modifiers") << R"({"kind":"chord","keyCode":1,"modifiers":1e300})" << false
                                        << HotkeyTrigger::Hold;
    }

    void hotkeyBindingJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, decodes);
        QFETCH(HotkeyTrigger, trigger);
        const auto binding = json::decode<HotkeyBinding>(parsed(json.toUtf8()));
        QCOMPARE(bool(binding), decodes);
        // Rows that expect a failure end here, since the lines below dereference the optional.
        if (!binding)
            return;
        QCOMPARE(binding->trigger, trigger);
        QCOMPARE(json::decode<HotkeyBinding>(json::encode(*binding)), binding);
        // QJsonObject returns its keys sorted, hence the alphabetical list. Trigger is written
        // even when the input left it out, as in the "no trigger" row.
        QCOMPARE(json::encode(*binding).keys(), (QStringList {u"keyCode"_s, u"kind"_s, u"modifiers"_s, u"trigger"_s}));
    }

    // Each row pairs a binding with its label and with the legacy mode it equals. A label may
    // ignore fields that carry no meaning for the kind, but a legacy mode needs every field to
    // match exactly.
    void hotkeyLabelsAndLegacy_data()
    {
        QTest::addColumn<HotkeyHoldKind>("kind");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<HotkeyTrigger>("trigger");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("legacy"); // empty: none
        using K = HotkeyHoldKind;
        using T = HotkeyTrigger;
        // Linux names: the function key is Right Ctrl; a modifier held alone names its side.
        QTest::newRow("fn") << K::FunctionKey << 0 << quint64(0) << T::Hold << "Right Ctrl"
                            << "fn";
        // The label disregards the stray key code and modifier of a function-key binding, yet
        // those same fields rule out the legacy "fn" mode.
        QTest::newRow("fn odd fields") << K::FunctionKey << 5 << quint64(0x100000) << T::Hold << "Right Ctrl"
                                       << "";
        QTest::newRow("right option") << K::ModifierOnly << 61 << quint64(0) << T::Hold << "Right Alt"
                                      << "rightOption";
        QTest::newRow("left option") << K::ModifierOnly << 58 << quint64(0) << T::Hold << "Left Alt"
                                     << "";
        QTest::newRow("right command") << K::ModifierOnly << 54 << quint64(0) << T::Hold << "Right Super"
                                       << "";
        QTest::newRow("left command") << K::ModifierOnly << 55 << quint64(0) << T::Hold << "Left Super"
                                      << "";
        QTest::newRow("right shift") << K::ModifierOnly << 60 << quint64(0) << T::Hold << "Right Shift"
                                     << "";
        QTest::newRow("left shift") << K::ModifierOnly << 56 << quint64(0) << T::Hold << "Left Shift"
                                    << "";
        QTest::newRow("right control") << K::ModifierOnly << 62 << quint64(0) << T::Hold << "Right Ctrl"
                                       << "";
        QTest::newRow("left control") << K::ModifierOnly << 59 << quint64(0) << T::Hold << "Left Ctrl"
                                      << "";
        QTest::newRow("control space") << K::Chord << 49 << quint64(0x40000) << T::Hold << "Ctrl+Space"
                                       << "controlSpace";
        // This differs from the row above in its trigger alone: the label stays the same, but the
        // legacy mode exists for Hold only.
        QTest::newRow("control space tap") << K::Chord << 49 << quint64(0x40000) << T::Tap << "Ctrl+Space"
                                           << "";
        QTest::newRow("control space extra bit") << K::Chord << 49 << quint64(0x40001) << T::Hold << "Ctrl+Space"
                                                 << "";
        // 1310720 is 0x140000, that is 0x40000 for Ctrl plus 0x100000 for Super. Names follow a
        // fixed order, Shift, Ctrl, Alt, Super, then the key.
        QTest::newRow("paste last") << K::Chord << 9 << quint64(1310720) << T::Tap << "Ctrl+Super+V"
                                    << "";
        QTest::newRow("hud menu") << K::Chord << 4 << quint64(0x120000) << T::Tap << "Shift+Super+H"
                                  << "";
        // 917504 is 0xE0000: 0x20000 for Shift, 0x40000 for Ctrl and 0x80000 for Alt.
        QTest::newRow("clipboard library") << K::Chord << 9 << quint64(917504) << T::Tap << "Shift+Ctrl+Alt+V"
                                           << "";
        QTest::newRow("voice note") << K::Chord << 45 << quint64(786432) << T::Hold << "Ctrl+Alt+N"
                                    << "";
        QTest::newRow("cancel") << K::Chord << 53 << quint64(0) << T::Tap << "Esc"
                                << "";
        // 8388608 is 0x800000, the function bit, which is labelled Right Ctrl when it accompanies
        // a chord.
        QTest::newRow("hands free") << K::Chord << 49 << quint64(8388608) << T::Tap << "Right Ctrl+Space"
                                    << "";
        // Right Ctrl holds Control as well: named once.
        QTest::newRow("hands free from Right Ctrl")
            << K::Chord << 49 << quint64(0xC40000) << T::Tap << "Right Ctrl+Space"
            << "";
        QTest::newRow("fn with shift") << K::Chord << 49 << quint64(0x820000) << T::Tap << "Shift+Right Ctrl+Space"
                                       << "";
        QTest::newRow("digit") << K::Chord << 18 << quint64(0x40000) << T::Tap << "Ctrl+1"
                               << "";
        QTest::newRow("punctuation") << K::Chord << 43 << quint64(0x40000) << T::Tap << "Ctrl+,"
                                     << "";
        QTest::newRow("arrow") << K::Chord << 123 << quint64(0x80000) << T::Tap << "Alt+Left"
                               << "";
        // A key code without a name still gets a readable label made from its number.
        QTest::newRow("unnamed key") << K::Chord << 10 << quint64(0) << T::Tap << "Key 10"
                                     << "";
        QTest::newRow("F1") << K::Chord << 122 << quint64(0x100000) << T::Tap << "Super+F1"
                            << "";
        QTest::newRow("all modifiers") << K::Chord << 9 << quint64(0x1E0000) << T::Tap << "Shift+Ctrl+Alt+Super+V"
                                       << "";
        // Other modifiers may accompany a modifier held alone; they come first, and the held key
        // keeps its side.
        QTest::newRow("control right option")
            << K::ModifierOnly << 61 << quint64(0x40000) << T::Hold << "Ctrl+Right Alt"
            << "";
        // The function bit is no modifier a held modifier key can require.
        QTest::newRow("right option fn bit") << K::ModifierOnly << 61 << quint64(0x800000) << T::Hold << "Right Alt"
                                             << "";
        QTest::newRow("caps lock") << K::ModifierOnly << 57 << quint64(0) << T::Hold << "Key 57"
                                   << "";
    }

    // Builds the binding from the row, then checks the label and the legacy mode, and converts
    // that mode back where there is one.
    void hotkeyLabelsAndLegacy()
    {
        QFETCH(HotkeyHoldKind, kind);
        QFETCH(int, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(HotkeyTrigger, trigger);
        QFETCH(QString, label);
        QFETCH(QString, legacy);
        // The table holds the key code as int, and brace initialisation refuses to narrow it
        // silently, hence the cast. Codes in the table run from 0 to 123, so nothing is lost.
        const HotkeyBinding binding {kind, quint16(keyCode), modifiers, trigger};
        QCOMPARE(binding.displayName(), label);
        const auto mode = binding.legacyHotkeyMode();
        // A null QString equals an empty one, so a binding without a legacy mode matches the empty
        // column.
        QCOMPARE(mode ? toRaw(*mode) : QString(), legacy);
        // fromLegacy must rebuild the identical binding, trigger included, so that converting a
        // legacy setting and back changes nothing.
        if (mode)
            QCOMPARE(HotkeyBinding::fromLegacy(*mode), binding);
    }

    // Spoken text is trimmed and lower-cased, then matches a name if it equals it or continues
    // with a space after it. A letter or comma right after the name is no match.
    void spokenCommandMatching_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("prompt"); // empty: no match
        QTest::newRow("trimmed and lower-cased") << " SUMMARISE\n"
                                                 << "P-sum";
        QTest::newRow("followed by words") << "summarise this please"
                                           << "P-sum";
        QTest::newRow("followed by a letter") << "summarised"
                                              << "";
        QTest::newRow("followed by a comma") << "summarise, now"
                                             << "";
        // Both "note" and "note taking" fit; list order decides, not the longer name.
        QTest::newRow("first match wins") << "note taking now"
                                          << "P-note";
        QTest::newRow("disabled skipped") << "translate"
                                          << "P-translate2";
        QTest::newRow("blank") << " \n\t"
                               << "";
        // The stored name is "fix " with its space, and a further space must follow it. "fix it"
        // has one space and fails, "fix  it" has two and matches.
        QTest::newRow("trailing-space name, one space") << "fix it"
                                                        << "";
        QTest::newRow("trailing-space name, two spaces") << "fix  it"
                                                         << "P-fix";
        // Here the accent is a separate combining mark, while the stored name uses the single
        // precomposed letter; the two must compare as equal text.
        QTest::newRow("canonical equivalence") << QString::fromUtf8("cafe\xCC\x81") << "P-cafe";
    }

    void spokenCommandMatching()
    {
        QFETCH(QString, spoken);
        QFETCH(QString, prompt);
        CustomTransformsCollection collection;
        // Order matters: "note" precedes "note taking", and the disabled "translate" precedes its
        // enabled namesake. The empty name must not match, or the blank row would return P-empty.
        collection.items = {transform(u"1"_s, "summarise", "P-sum"), transform(u"2"_s, "note", "P-note"),
            transform(u"3"_s, "note taking", "P-notetaking"), transform(u"4"_s, "translate", "P-translate1", false),
            transform(u"5"_s, "Translate", "P-translate2"), transform(u"6"_s, "", "P-empty"),
            transform(u"7"_s, "fix ", "P-fix"), transform(u"8"_s, "caf\xC3\xA9", "P-cafe")};
        QCOMPARE(collection.matchingPrompt(spoken).value_or(QString()), prompt);
    }

    void upsertKeepsTheLimit()
    {
        CustomTransformsCollection collection;
        for (int i = 0; i < 7; ++i)
            collection.upsert(transform(QString::number(i), "n", "p"));
        // Seven items are present, so this one fills the eighth and last place; the next new id
        // leaves the count at eight.
        collection.upsert(transform(u"new"_s, "n", "p"));
        QCOMPARE(collection.items.size(), 8);
        collection.upsert(transform(u"other"_s, "n", "p"));
        QCOMPARE(collection.items.size(), 8);
        // A known id is replaced in place even when the list is full. Item 3 stays at index 3 and
        // is now disabled, leaving 7 of 8 enabled.
        collection.upsert(transform(u"3"_s, "renamed", "p", false));
        QCOMPARE(collection.items.at(3).name, QStringLiteral("renamed"));
        QCOMPARE(collection.enabledItems().size(), 7);
    }

    void transformJson()
    {
        const CustomTransform plain = transform(u"A"_s, "n", "p");
        // Unset optional fields are left out of the object, not written as null.
        const QJsonObject object = json::encode(plain);
        QCOMPARE(object.keys(), (QStringList {u"enabled"_s, u"id"_s, u"name"_s, u"prompt"_s}));
        QCOMPARE(json::decode<CustomTransform>(object), std::optional(plain));

        CustomTransform full = plain;
        full.shortcut = HotkeyBinding {HotkeyHoldKind::Chord, 9, 0x100000, HotkeyTrigger::Tap};
        full.updatedAt = QStringLiteral("2025-03-01T09:15:42Z");
        QVERIFY(json::encode(full).contains(QStringLiteral("updatedAt")));
        QCOMPARE(json::decode<CustomTransform>(json::encode(full)), std::optional(full));

        // The enabled key is required: a transform without it is rejected, not assumed to be
        // enabled. The same goes for items in a collection.
        QVERIFY(!json::decode<CustomTransform>(parsed(R"({"id":"A","name":"n","prompt":"p"})")));
        QVERIFY(!json::decode<CustomTransformsCollection>(parsed(R"({})")));
        // The limit of eight belongs to upsert; decoding keeps a longer stored list whole, so
        // loading drops no transforms.
        QJsonArray nine;
        for (int i = 0; i < 9; ++i)
            nine.append(json::encode(transform(QString::number(i), "n", "p")));
        const auto collection = json::decode<CustomTransformsCollection>(QJsonObject {{u"items"_s, nine}});
        QVERIFY(collection);
        QCOMPARE(collection->items.size(), 9);
    }
};

// The class is declared in a source file, so the moc output has to be included after it; without
// that the Q_OBJECT members would have no definition.
MURMELA_TEST_GUILESS_MAIN(TestConfigValueTypes)
#include "tst_configvaluetypes.moc"
