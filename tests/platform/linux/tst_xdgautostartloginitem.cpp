/*
 * Checks how XdgAutostartLoginItem writes, reads and removes the desktop entry that starts the
 * program at login. Some tests call registerApp() and read the file back, others write an entry by
 * hand and ask status(), so both directions are held to the file itself. A TempHome comes first in
 * each test, before the entry's path is asked for, because that path depends on the environment.
 * One test goes through LaunchAtLogin, whose service is shared by the whole process and is
 * therefore cleared at the end.
 */
#include <QtTest>

#include "base/Error.h"
#include "foundation/LaunchAtLogin.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::LoginItemService;
using murmela::XdgAutostartLoginItem;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// QVERIFY returns from this helper only: after a failure the test is marked as failed, but its
// caller goes on.
void writeFile(const QString &path, const QByteArray &text)
{
    // QFile does not create missing folders, and a fresh home may have no autostart folder yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestXdgAutostartLoginItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesAndRemovesTheEntryUnderTheConfigHome()
    {
        murmela::test::TempHome home;
        // Deliberately not the usual .config, so the path check passes only if XDG_CONFIG_HOME is
        // followed.
        const QString configHome = home.filePath(QStringLiteral("elsewhere/config"));
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        const QString entry = configHome + QStringLiteral("/autostart/murmela.desktop");
        QCOMPARE(XdgAutostartLoginItem::entryPath(), entry);

        XdgAutostartLoginItem item(QStringLiteral("/opt/murmela/bin/murmela"));
        QCOMPARE(item.status(), LoginItemService::Status::notRegistered);
        item.registerApp();
        QCOMPARE(item.status(), LoginItemService::Status::enabled);
        const QString text = readFile(entry);
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        // The line breaks on both sides make this match a whole line and not a part of a longer
        // one.
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/murmela/bin/murmela\"\n")));

        item.registerApp(); // again: still one valid entry
        QCOMPARE(item.status(), LoginItemService::Status::enabled);
        item.unregisterApp();
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(item.status(), LoginItemService::Status::notRegistered);
        item.unregisterApp(); // nothing to remove is no failure
    }

    void quotesTheProgramForTheExecLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("blank") << QStringLiteral("/home/a b/murmela") << QStringLiteral("\"/home/a b/murmela\"");
        // Two layers of escaping apply. Quoting an Exec argument puts a backslash before a quote
        // or a dollar sign, and the rules for string values then double that backslash: " becomes
        // \" and then \\".
        QTest::newRow("quote and dollar")
            << QStringLiteral("/x/\"$HOME\"/m") << QStringLiteral(R"("/x/\\"\\$HOME\\"/m")");
        // One backslash becomes two by quoting and four as a string value. The percent sign is
        // doubled because a single one starts a field code such as %f.
        QTest::newRow("backslash and percent") << QStringLiteral("/x/a\\b%f") << QStringLiteral(R"("/x/a\\\\b%%f")");
    }

    void quotesTheProgramForTheExecLine()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        murmela::test::TempHome home;
        XdgAutostartLoginItem(program).registerApp();
        QVERIFY2(readFile(XdgAutostartLoginItem::entryPath()).contains(QStringLiteral("\nExec=") + exec + u'\n'),
            qPrintable(readFile(XdgAutostartLoginItem::entryPath())));
    }

    void readsEntriesTheDesktopSwitchedOff_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=murmela\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=murmela\nHidden=true\n") << false;
        // There is no Exec line here and the entry still counts as enabled: status() goes by the
        // switches, not by whether the entry could start anything.
        QTest::newRow("not hidden") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("gnome off") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
        // Hidden counts only inside the [Desktop Entry] group; here it belongs to an action, so
        // the entry stays on.
        QTest::newRow("other group") << QByteArray("[Desktop Entry]\nExec=m\n[Desktop Action x]\nHidden=true\n")
                                     << true;
    }

    void readsEntriesTheDesktopSwitchedOff()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        murmela::test::TempHome home;
        writeFile(XdgAutostartLoginItem::entryPath(), text);
        // The "plain" row has Exec=murmela while the item is made for /usr/bin/murmela, so
        // status() must not depend on the two being equal.
        QCOMPARE(XdgAutostartLoginItem(QStringLiteral("/usr/bin/murmela")).status(),
            enabled ? LoginItemService::Status::enabled : LoginItemService::Status::notRegistered);
    }

    void launchAtLoginKeepsTheEntryInStep()
    {
        murmela::test::TempHome home;
        const QString entry = XdgAutostartLoginItem::entryPath();
        murmela::LaunchAtLogin::setService(std::make_shared<XdgAutostartLoginItem>(QStringLiteral("/usr/bin/murmela")));
        murmela::LaunchAtLogin::setEnabled(true);
        QVERIFY(QFile::exists(entry));

        // The desktop's own switch turned it off; the wish is still on, so it is written again.
        writeFile(entry, "[Desktop Entry]\nExec=/usr/bin/murmela\nHidden=true\n");
        // The wish set by setEnabled(true) wins over the state found in the file, so the sync
        // writes a fresh entry without the Hidden line.
        murmela::LaunchAtLogin::syncFromSystem();
        QVERIFY(!readFile(entry).contains(QStringLiteral("Hidden=true")));

        murmela::LaunchAtLogin::setEnabled(false);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!murmela::LaunchAtLogin::isEnabled());
        // The service is static state and would otherwise stay in place for the tests that follow.
        murmela::LaunchAtLogin::setService(nullptr);
    }

    void reportsWhatCannotBeWritten()
    {
        murmela::test::TempHome home;
        // A file where the autostart folder should be.
        writeFile(home.filePath(QStringLiteral(".config/autostart")), "not a folder");
        // Its entry would have to lie beneath a plain file, so registerApp() cannot write it and
        // has to report that by throwing.
        XdgAutostartLoginItem item(QStringLiteral("/usr/bin/murmela"));
        QVERIFY_THROWS_EXCEPTION(murmela::Error, item.registerApp());
        QVERIFY_THROWS_EXCEPTION(
            murmela::Error, XdgAutostartLoginItem(QStringLiteral("relative/murmela")).registerApp());
        QVERIFY_THROWS_EXCEPTION(
            murmela::Error, XdgAutostartLoginItem(QStringLiteral("/usr/bin/mur\nmela")).registerApp());
        // Asking for the status does not throw in the same situation: an entry that cannot be read
        // counts as not registered.
        QCOMPARE(item.status(), LoginItemService::Status::notRegistered);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestXdgAutostartLoginItem)
#include "tst_xdgautostartloginitem.moc"
