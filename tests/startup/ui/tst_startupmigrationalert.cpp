/*
 * Checks the alert for a failed start and the notice for a start that went on with replaced
 * settings. Most cases build the box with a make function and read its icon, texts and buttons
 * without showing it. The last case calls showStartupMigrationFailure, which blocks, so a timer
 * set beforehand presses the button.
 */
#include <QtTest>
#include <QMessageBox>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "startup/ui/StartupMigrationAlert.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::StartupMigration;
using Failure = murmela::StartupMigration::Failure;

class TestStartupMigrationAlert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheFailureWithOpenFolderThenQuit_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("body");
        // Qt Test stores a plain literal as a QString, which is what the body column holds.
        QTest::newRow("configuration") << Failure::configUnreadable << "startup.migration.configBody";
        QTest::newRow("database") << Failure::sqliteUnavailable << "startup.migration.sqliteBody";
        QTest::newRow("database in use") << Failure::sqliteInUse << "startup.migration.sqliteInUseBody";
        QTest::newRow("newer database") << Failure::sqliteNewerSchema << "startup.migration.sqliteNewerBody";
    }

    void showsTheFailureWithOpenFolderThenQuit()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, body);
        murmela::AppLanguageStore texts(murmela::AppLanguageStore::kBundledTables, QStringList {QStringLiteral("ru")});
        // The shared pointer refers to a local object, so it is set before the box looks up its
        // texts and cleared before that object goes out of scope.
        murmela::AppLanguageStore::setShared(&texts);
        const auto box = murmela::makeStartupMigrationAlert(failure);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->text(), texts.t(u"startup.migration.title"));
        QCOMPARE(box->informativeText(), texts.t(body));
        // The comparison above would also hold if a missing text came back as its own key; this
        // line rules that out.
        QVERIFY(box->informativeText() != body);
        const auto buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        // Written out in Russian rather than looked up, so the case also proves that the table for
        // the requested language was used. The order counts too: open folder first, quit second.
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Открыть папку данных"));
        QCOMPARE(buttons.at(1)->text(), texts.t(u"startup.migration.quit"));
        murmela::AppLanguageStore::setShared(nullptr);
    }

    // A start that went on with settings at their defaults names each of them, and the kept file.
    void noticeNamesEachResetSetting()
    {
        murmela::ConfigMigration::LoadReport report;
        // A report with nothing set gives no box at all.
        QVERIFY(!murmela::makeStartupNotice(report));
        report.resetFields = QStringList {QStringLiteral("engine_mode"), QStringLiteral("hud_config.micStyle")};
        report.keptCopy = QStringLiteral("/home/u/.murmela/config.json.unreadable");
        report.startedOnDefaults = true;
        const auto box = murmela::makeStartupNotice(report);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // The reset fields must appear joined by a comma and in the order of the list. The text is
        // also the failure message, so a failing run names the missing part.
        for (const char *named : {"engine_mode, hud_config.micStyle", "config.json.unreadable", "was empty"})
            QVERIFY2(box->informativeText().contains(QLatin1String(named)), named);
    }

    // A file that could not be read at all is told too: the backup or the defaults stand in.
    void noticeTellsAnUnreadableFile_data()
    {
        QTest::addColumn<bool>("fromBackup");
        QTest::addColumn<QString>("said");
        QTest::newRow("backup") << true << QStringLiteral("config.json.bak");
        QTest::newRow("defaults") << false << QStringLiteral("default settings");
    }

    void noticeTellsAnUnreadableFile()
    {
        QFETCH(bool, fromBackup);
        QFETCH(QString, said);
        // The conditional below yields the member itself, so just one flag is set:
        // restoredFromBackup when fromBackup is true, unreadableOnDefaults when it is false.
        murmela::ConfigMigration::LoadReport report;
        (fromBackup ? report.restoredFromBackup : report.unreadableOnDefaults) = true;
        const auto box = murmela::makeStartupNotice(report);
        QVERIFY(box);
        QVERIFY2(box->informativeText().contains(said), qPrintable(box->informativeText()));
    }

    void openFolderOpensTheDataFolderAndQuitDoesNot_data()
    {
        // These are object names, not labels, so the search for the button does not depend on the
        // language.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("open folder") << "openFolder" << true;
        QTest::newRow("quit") << "quit" << false;
    }

    void openFolderOpensTheDataFolderAndQuitDoesNot()
    {
        QFETCH(QString, button);
        QFETCH(bool, opens);
        murmela::test::TempHome home;
        QStringList opened;
        // Pressed once the modal alert is up.
        QTimer::singleShot(0, this, [button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (auto *pressed = box ? box->findChild<QPushButton *>(button) : nullptr)
                pressed->click();
        });
        // Returns only once the alert is closed, so the click has to be queued before this call.
        // The callback notes the folder instead of opening a file manager.
        murmela::showStartupMigrationFailure(Failure::sqliteUnavailable, [&](const QString &folder) {
            opened.append(folder);
            return true;
        });
        // Compares the whole list: the open button must report the data folder exactly once, and
        // quit must report nothing.
        QCOMPARE(opened, opens ? QStringList {home.filePath(QStringLiteral(".murmela"))} : QStringList());
    }
};

MURMELA_TEST_MAIN(TestStartupMigrationAlert)
#include "tst_startupmigrationalert.moc"
