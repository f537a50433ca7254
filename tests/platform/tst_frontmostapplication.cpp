/*
 * Checks how the class of the active window becomes an application name through desktop files.
 * initTestCase writes three such files into a temporary directory, and the table test has
 * desktopName search that directory alone. The last test goes through a FakeWorkspace and
 * current() instead, with a class for which no desktop file may exist.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "platform/FrontmostApplication.h"
#include "support/FakeDesktop.h"
#include "support/TestMain.h"

using namespace murmela;

// A copy's source: the active window's class, named by the desktop file that claims it.
class TestFrontmostApplication : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void write(const QString &file, const QByteArray &body)
    {
        // The file is closed as it goes out of scope, so its bytes are on disk before a test looks
        // for them.
        QFile out(m_dir.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(body);
    }

private Q_SLOTS:
    void initTestCase()
    {
        write(u"org.gnome.TextEditor.desktop"_qs, "[Desktop Entry]\nName=Text Editor\nExec=x\n");
        // The action group comes first and has its own Name, so taking the first Name line would
        // give "New Database". The file name differs from the class too, which leaves
        // StartupWMClass as the match for "KeePassXC".
        write(u"keepassxc-app.desktop"_qs,
            "[Desktop Action new]\nName=New Database\n[Desktop Entry]\nName=KeePassXC\nStartupWMClass=keepassxc\n");
        write(u"nameless.desktop"_qs, "[Desktop Entry]\nExec=x\n");
    }

    void desktopFileNamesTheApplication_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("name");
        QTest::newRow("file name") << "org.gnome.TextEditor"
                                   << "Text Editor";
        QTest::newRow("last part of the file name") << "TextEditor"
                                                    << "Text Editor";
        QTest::newRow("StartupWMClass, any letter case") << "KeePassXC"
                                                         << "KeePassXC";
        QTest::newRow("no name in the file") << "nameless"
                                             << "";
        QTest::newRow("no file") << "xterm"
                                 << "";
    }
    void desktopFileNamesTheApplication()
    {
        QFETCH(QString, appId);
        QFETCH(QString, name);
        // No value and an empty name both compare as "", so the "nameless" and "no file" rows
        // share one expectation.
        const auto found = WorkspaceFrontmostApplication::desktopName(appId, {m_dir.path()});
        QCOMPARE(found.value_or(QString()), name);
    }

    // The window's title is never the name: it can hold what the user writes.
    void withoutDesktopFileTheClassIsTheName()
    {
        test::FakeWorkspace workspace;
        WorkspaceFrontmostApplication frontmost(workspace);
        // With no window in front there is no source at all, not one with empty fields.
        QVERIFY(!frontmost.current());
        workspace.front = RunningApplication {u"MurmelaNoSuchClass"_qs, u"secret plans.txt - Editor"_qs, 7, 1};
        QCOMPARE(frontmost.current(),
            std::optional<SourceApplication>(SourceApplication {u"MurmelaNoSuchClass"_qs, u"MurmelaNoSuchClass"_qs}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestFrontmostApplication)
#include "tst_frontmostapplication.moc"
