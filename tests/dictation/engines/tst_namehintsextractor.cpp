/*
 * Runs a table of texts through NameHintsExtractor::extract and compares the whole list it
 * returns, so the order of the hints counts as well as their spelling. The expected lists take the
 * words of the application's name first, then those before the cursor, then the selected ones.
 * QtTest pairs extract_data() with extract() by name and runs the latter once for each row.
 */
#include <QtTest>

#include "dictation/engines/NameHintsExtractor.h"
#include "support/TestMain.h"

using murmela::NameHintsExtractor;

class TestNameHintsExtractor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extract_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("max");
        QTest::addColumn<QStringList>("hints");

        // Decodes as UTF-8, which the Cyrillic rows and the combining accent need.
        const auto s = [](const char *text) { return QString::fromUtf8(text); };
        QTest::newRow("skip words and lower-case words") << s("Mail") << s("Dear Anna, thanks for the update")
                                                         << QString() << 20 << QStringList {s("Mail"), s("Anna")};
        // The application's name is read first, so its "Anna" stands for "ANNA" and "anna" too:
        // duplicates are found regardless of case.
        QTest::newRow("once, in the first form")
            << s("Anna") << s("hello ANNA and anna") << s("Anna") << 20 << QStringList {s("Anna")};
        QTest::newRow("one letter never, two only capitalised")
            << QString() << s("I met Jo and xY at OK") << QString() << 20 << QStringList {s("Jo"), s("OK")};
        QTest::newRow("apostrophes and hyphens stay inside words")
            << QString() << s("Jean-Luc met O'Neil") << QString() << 20 << QStringList {s("Jean-Luc"), s("O'Neil")};
        // Split at the digits, "R2D2" leaves "R" and "D", each too short for a hint, and "droid"
        // has no capital.
        QTest::newRow("digits split words") << QString() << s("R2D2 droid") << QString() << 20 << QStringList {};
        QTest::newRow("inner capitals in longer words") << QString() << s("my iPhone runs macOS, not xY") << QString()
                                                        << 20 << QStringList {s("iPhone"), s("macOS")};
        // The limit covers all three texts together: two words of the application's name use it
        // up, so "Code", "Anna" and "Boris" are left out.
        QTest::newRow("the limit stops the scan")
            << s("Visual Studio Code") << s("Anna") << s("Boris") << 2 << QStringList {s("Visual"), s("Studio")};
        QTest::newRow("Cyrillic names and skip words")
            << s("Telegram") << s("Привет, Москва и Пётр") << s("Спасибо, Уважаемый Иван") << 20
            << QStringList {s("Telegram"), s("Москва"), s("Пётр"), s("Иван")};
        // The accent is a combining mark of its own after the "e"; the hint must keep it
        // uncomposed, as QString compares code units.
        QTest::newRow("decomposed accents stay in the word")
            << QString() << s("Ame\u0301lie") << QString() << 20 << QStringList {s("Ame\u0301lie")};
        QTest::newRow("empty texts") << QString() << QString() << QString() << 20 << QStringList {};
    }

    void extract()
    {
        QFETCH(QString, appName);
        QFETCH(QString, before);
        QFETCH(QString, selected);
        QFETCH(int, max);
        QFETCH(QStringList, hints);
        // The arguments come in another order than the columns, and as all three texts are
        // QStrings the compiler would not notice a swap.
        QCOMPARE(NameHintsExtractor::extract(before, selected, appName, max), hints);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNameHintsExtractor)
#include "tst_namehintsextractor.moc"
