#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"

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
    static const QRegularExpression pattern(QStringLiteral(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h)?[@dDiuUxXoOfeEgGcsSp%])"));
    QStringList found;
    for (const auto &match : pattern.globalMatch(text))
        found.append(match.captured());
    return found;
}

// Dotted keys the sources look up literally: t(u"…"), t(QStringLiteral("…")), t("…").
QSet<QString> keysUsedInCode()
{
    static const QRegularExpression lookup(
        QStringLiteral(R"re(\bt\(\s*(?:QStringLiteral\(\s*|QLatin1String\(\s*|u)?"([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)")re"));
    QSet<QString> keys;
    const QString root = qEnvironmentVariable("MURMELA_SOURCE_DIR") + QStringLiteral("/src");
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto &match : lookup.globalMatch(text))
            keys.insert(match.captured(1));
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
        const QSet<QString> used = keysUsedInCode();
        QVERIFY(used.contains(QStringLiteral("settings.style.cleanupNone")));
        const auto english = table(AppLanguage::En);
        QStringList missing;
        for (const QString &key : used) {
            if (!english.contains(key))
                missing.append(key);
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in en.json: ") + missing.join(QStringLiteral(", "))));
    }

    void everyTableTranslatesExactlyTheEnglishKeys_data()
    {
        QTest::addColumn<AppLanguage>("language");
        for (AppLanguage language : rawValueTable(AppLanguage{}).all()) {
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
        for (auto it = translated.cbegin(); it != translated.cend(); ++it) {
            if (!english.contains(it.key()))
                problems.append(it.key() + QStringLiteral(": not in en.json"));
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
};

QTEST_GUILESS_MAIN(TestStringTables)
#include "tst_stringtables.moc"
