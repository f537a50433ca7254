#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/HistoryRetention.h"
#include "foundation/config/UiTheme.h"
#include "foundation/navigation/NavigationSection.h"
#include "support/TestMain.h"

using murmela::AppLanguage;
using murmela::AppLanguageStore;

namespace {

QHash<QString, QString> table(AppLanguage language)
{
    return AppLanguageStore::readTable(AppLanguageStore::kBundledTables, murmela::toRaw(language));
}

// The printf-style placeholders of a text, in order.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h)?[@dDiuUxXoOfeEgGcsSp%])"));
    QStringList found;
    for (const auto &match : pattern.globalMatch(text))
        found.append(match.captured());
    return found;
}

QString withoutComments(QString text)
{
    static const QRegularExpression comments(
        QStringLiteral(R"re(//[^\n]*|/\*.*?\*/)re"), QRegularExpression::DotMatchesEverythingOption);
    return text.remove(comments);
}

// Accessibility identifiers are written like keys, and so are stored settings' names: neither is a text.
QString withoutIdentifiers(QString text)
{
    static const QRegularExpression identifiers(QStringLiteral(
        R"re((?:setObjectName\(\s*|\bk[A-Za-z]*Key\s*=\s*)QStringLiteral\(\s*\x22[^\x22]*\x22\s*\)|\bk[A-Za-z]*Key\s*=\s*\x22[^\x22]*\x22)re"));
    return text.remove(identifiers);
}

// Dotted keys the sources name literally: every literal passed to a lookup (t, uiText, text and
// any other wrapper that ends in one of those names), and every other literal of a key family the
// tables have ("settings.…", "nav.…"), wherever it stands, so a key kept in a table of bindings is
// seen too. A literal followed by "+" is the start of a key built at run time, not a key.
QSet<QString> keysUsedInCode(const QSet<QString> &families)
{
    static const QRegularExpression lookup(QStringLiteral(
        R"re(\b(?:[A-Za-z_]*[Tt]ext|t)\(\s*(?:QStringLiteral\(\s*|QLatin1String\(\s*|QStringView\(\s*u|u)?"([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)")re"));
    static const QRegularExpression literal(
        QStringLiteral(R"re("([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)"(?!\s*\)?\s*\+))re"));
    QSet<QString> keys;
    const QString root = qEnvironmentVariable("MURMELA_SOURCE_DIR") + QStringLiteral("/src");
    QDirIterator files(
        root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = withoutIdentifiers(withoutComments(QString::fromUtf8(file.readAll())));
        for (const auto &match : lookup.globalMatch(text))
            keys.insert(match.captured(1));
        for (const auto &match : literal.globalMatch(text)) {
            const QString key = match.captured(1);
            // "app.murmela.…" names queues and keychain services (reverse domain), not texts.
            if (key.startsWith(QLatin1String("app.murmela.")))
                continue;
            if (families.contains(key.section(QLatin1Char('.'), 0, 0)))
                keys.insert(key);
        }
    }
    return keys;
}

// Keys the code builds from enumerations, for every value.
QStringList builtKeys()
{
    QStringList keys;
    for (const auto level : murmela::AutoCleanupLevelRawValues.all())
        keys.append(murmela::labelKey(level));
    for (const auto retention : rawValueTable(murmela::HistoryRetention {}).all())
        keys.append(murmela::labelKey(retention));
    for (const auto section : rawValueTable(murmela::NavigationSection {}).all())
        keys.append(murmela::navigationSection::titleKey(section));
    for (const auto theme : rawValueTable(murmela::UiTheme {}).all()) {
        keys.append(murmela::UiThemes::l10nKey(theme));
        keys.append(murmela::UiThemes::l10nDescKey(theme));
    }
    return keys;
}

} // namespace

class TestStringTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKeyTheCodeUsesIsInEnglish()
    {
        QVERIFY(!qEnvironmentVariable("MURMELA_SOURCE_DIR").isEmpty());
        const auto english = table(AppLanguage::En);
        QSet<QString> families;
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            families.insert(it.key().section(QLatin1Char('.'), 0, 0));
        QSet<QString> used = keysUsedInCode(families);
        // Seen through each kind of lookup: t(), a wrapper, a table of bindings.
        for (const char *sample :
            {"help.learnMore", "nav.unsaved.ok", "history.sentToMind", "settings.appearance.hint"})
            QVERIFY2(used.contains(QLatin1String(sample)), sample);
        for (const QString &key : builtKeys())
            used.insert(key);
        QStringList missing;
        for (const QString &key : used) {
            if (!english.contains(key))
                missing.append(key);
        }
        missing.sort();
        QVERIFY2(
            missing.isEmpty(), qPrintable(QStringLiteral("not in en.json: ") + missing.join(QStringLiteral(", "))));
    }

    void everyTableTranslatesExactlyTheEnglishKeys_data()
    {
        QTest::addColumn<AppLanguage>("language");
        for (AppLanguage language : rawValueTable(AppLanguage {}).all()) {
            if (language != AppLanguage::En)
                QTest::newRow(qPrintable(murmela::toRaw(language))) << language;
        }
    }

    void everyTableTranslatesExactlyTheEnglishKeys()
    {
        QFETCH(AppLanguage, language);
        const auto english = table(AppLanguage::En);
        const auto translated = table(language);
        QVERIFY(!english.isEmpty());
        QStringList problems;
        int same = 0;
        // English has no "few" form: a language that has one adds it beside each "one" form.
        const bool writesFew = murmela::pluralForm(language, 2) == murmela::PluralForm::Few;
        const QLatin1String few(".few");
        for (auto it = translated.cbegin(); it != translated.cend(); ++it) {
            const bool fewForm = writesFew && it.key().endsWith(few)
                && english.contains(it.key().chopped(few.size()) + QStringLiteral(".one"));
            if (!english.contains(it.key()) && !fewForm)
                problems.append(it.key() + QStringLiteral(": not in en.json"));
        }
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (writesFew && it.key().endsWith(QLatin1String(".one"))
                && !translated.contains(it.key().chopped(4) + few))
                problems.append(it.key().chopped(4) + few + QStringLiteral(": missing"));
        }
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const QString text = translated.value(it.key());
            if (text.trimmed().isEmpty())
                problems.append(it.key() + QStringLiteral(": missing"));
            else if (placeholders(text) != placeholders(it.value()))
                problems.append(it.key() + QStringLiteral(": placeholders differ from English"));
            if (text == it.value())
                ++same;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // A table copied from English is not a translation; Russian is translated throughout.
        if (language == AppLanguage::Ru)
            QCOMPARE(same, 0);
        else
            QVERIFY2(same * 3 < english.size(), qPrintable(QString::number(same)));
    }

    // A count takes the form its language writes for it: "1 entry", "2 entries"; Russian's
    // one, few and many; no forms in Japanese.
    void countsTakeTheirPluralForm_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("English, one") << AppLanguage::En << 1 << u"common.deleteConfirm"_qs << u"Delete 1 entry?"_qs;
        QTest::newRow("English, none") << AppLanguage::En << 0 << u"common.deleteConfirm"_qs << u"Delete 0 entries?"_qs;
        QTest::newRow("English, two") << AppLanguage::En << 2 << u"common.deleteConfirm"_qs << u"Delete 2 entries?"_qs;
        QTest::newRow("English, grouped")
            << AppLanguage::En << 1200 << u"common.deleteConfirm"_qs << u"Delete 1,200 entries?"_qs;
        QTest::newRow("French, none") << AppLanguage::Fr << 0 << u"common.deleteConfirm"_qs
                                      << u"Supprimer 0 entrée ?"_qs;
        QTest::newRow("French, two") << AppLanguage::Fr << 2 << u"common.deleteConfirm"_qs
                                     << u"Supprimer 2 entrées ?"_qs;
        QTest::newRow("Russian, one") << AppLanguage::Ru << 1 << u"common.deleteConfirm"_qs << u"Удалить 1 запись?"_qs;
        QTest::newRow("Russian, twenty-one")
            << AppLanguage::Ru << 21 << u"common.deleteConfirm"_qs << u"Удалить 21 запись?"_qs;
        QTest::newRow("Russian, three") << AppLanguage::Ru << 3 << u"common.deleteConfirm"_qs
                                        << u"Удалить 3 записи?"_qs;
        QTest::newRow("Russian, eleven") << AppLanguage::Ru << 11 << u"common.deleteConfirm"_qs
                                         << u"Удалить 11 записей?"_qs;
        QTest::newRow("Russian, twelve") << AppLanguage::Ru << 12 << u"common.deleteConfirm"_qs
                                         << u"Удалить 12 записей?"_qs;
        QTest::newRow("Russian, five") << AppLanguage::Ru << 5 << u"common.deleteConfirm"_qs
                                       << u"Удалить 5 записей?"_qs;
        QTest::newRow("Japanese") << AppLanguage::Ja << 1 << u"common.deleteConfirm"_qs
                                  << u"1 件の項目を削除しますか？"_qs;
        QTest::newRow("a count written %@, one") << AppLanguage::En << 1 << u"clipboard.stats.items"_qs << u"1 item"_qs;
        QTest::newRow("a count written %@, two")
            << AppLanguage::En << 2 << u"clipboard.stats.items"_qs << u"2 items"_qs;
    }

    void countsTakeTheirPluralForm()
    {
        QFETCH(AppLanguage, language);
        QFETCH(int, count);
        QFETCH(QString, key);
        AppLanguageStore store(AppLanguageStore::kBundledTables, QStringList {murmela::toRaw(language)});
        AppLanguageStore::setShared(&store);
        const QString text = murmela::uiCountText(key, count);
        AppLanguageStore::setShared(nullptr);
        QTEST(text, "text");
    }

    void noTextSpellsAKey_data()
    {
        QTest::addColumn<AppLanguage>("language");
        for (AppLanguage language : rawValueTable(AppLanguage {}).all())
            QTest::newRow(qPrintable(murmela::toRaw(language))) << language;
    }

    // Keys are named by HotkeyBinding::displayName and come in through a placeholder, so no text
    // spells one: neither another desktop's glyphs and "fn", nor a Linux name fixed in the table.
    void noTextSpellsAKey()
    {
        QFETCH(AppLanguage, language);
        static const QRegularExpression key(
            QStringLiteral(R"([⌃⌥⇧⌘]|\b[Ff][Nn]\b|\b(?:Ctrl|Strg|Shift|Super|Meta|Esc)\b|Échap|\bAlt\+)"));
        QStringList found;
        const auto texts = table(language);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (key.match(it.value()).hasMatch())
                found.append(it.key() + QStringLiteral(": ") + it.value());
        }
        found.sort();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestStringTables)
#include "tst_stringtables.moc"
