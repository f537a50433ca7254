/*
 * Checks how the icon theme is chosen at start: "hicolor" gives way to the fallback if that is
 * installed, and another theme is left alone. Each row builds its own theme folder, runs the
 * choice and puts Qt's theme name and search paths back.
 */
#include <QtTest>

#include <QIcon>

#include "app/runtime/IconThemeChoice.h"
#include "support/TestMain.h"

class TestIconThemeChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFallbackStandsInOnlyWhereTheDesktopNamesNoTheme_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("hicolor, the fallback installed")
            << QStringLiteral("hicolor") << true << QStringLiteral("Adwaita");
        QTest::newRow("hicolor, no fallback") << QStringLiteral("hicolor") << false << QStringLiteral("hicolor");
        QTest::newRow("the desktop's own") << QStringLiteral("breeze") << true << QStringLiteral("breeze");
    }

    void theFallbackStandsInOnlyWhereTheDesktopNamesNoTheme()
    {
        QFETCH(QString, named);
        QFETCH(bool, installed);
        QFETCH(QString, chosen);
        QTemporaryDir icons;
        QVERIFY(icons.isValid());
        // A folder with an index.theme is enough to count as installed; the theme lists no icon
        // directories.
        if (installed) {
            QVERIFY(QDir(icons.path()).mkpath(QStringLiteral("Adwaita")));
            // Closed at the end of this block, which writes out its buffered text before the theme
            // is looked up.
            QFile index(icons.filePath(QStringLiteral("Adwaita/index.theme")));
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write("[Icon Theme]\nName=Adwaita\nDirectories=\n");
        }
        // These settings belong to the whole process, so they are saved for later.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        // The only search path, so themes installed on the machine cannot affect the result.
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setThemeName(named);

        murmela::chooseIconTheme(QStringLiteral("Adwaita"));
        const QString result = QIcon::themeName();
        const QString fallback = QIcon::fallbackThemeName();
        // Restored before the comparisons, because a failing QCOMPARE returns at once.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
        QCOMPARE(result, chosen);
        // The fallback name is set in every row, even where the theme is kept.
        QCOMPARE(fallback, QStringLiteral("Adwaita"));
    }
};

MURMELA_TEST_MAIN(TestIconThemeChoice)
#include "tst_iconthemechoice.moc"
