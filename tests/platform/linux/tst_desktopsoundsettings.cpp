#include <QtTest>

#include "platform/linux/DesktopSoundSettings.h"
#include "support/TestMain.h"

using murmela::DesktopSoundSettings;

class TestDesktopSoundSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    QByteArray m_savedPath;

    // A stand-in program that writes its arguments to `<name>.args`.
    void install(const QString &name)
    {
        const QString path = m_bin.filePath(name);
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The arguments go to a temporary name first and are then renamed, so a reader that sees
        // the `.args` file finds it complete.
        script.write("#!/bin/sh\necho \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

private Q_SLOTS:
    void init()
    {
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()));
    }

    void cleanup() { qputenv("PATH", m_savedPath); }

    void commandForTheDesktop_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("desktops");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QStringList both = {QStringLiteral("gnome-control-center"), QStringLiteral("pavucontrol")};
        QTest::newRow("GNOME") << both << QStringList {QStringLiteral("ubuntu"), QStringLiteral("GNOME")}
                               << QStringLiteral("gnome-control-center") << QStringList {QStringLiteral("sound")};
        // Same installed programs as the row above: only the desktop name changes the answer.
        QTest::newRow("XFCE uses the mixer")
            << both << QStringList {QStringLiteral("XFCE")} << QStringLiteral("pavucontrol")
            << QStringList {QStringLiteral("--tab=4")};
        QTest::newRow("KDE") << QStringList {QStringLiteral("systemsettings")} << QStringList {QStringLiteral("KDE")}
                             << QStringLiteral("systemsettings") << QStringList {QStringLiteral("kcm_pulseaudio")};
        QTest::newRow("nothing installed")
            << QStringList() << QStringList {QStringLiteral("GNOME")} << QString() << QStringList();
    }

    void commandForTheDesktop()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, desktops);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // A new directory for each row, so programs installed for an earlier row cannot be found.
        QTemporaryDir bin;
        qputenv("PATH", QFile::encodeName(bin.path()));
        for (const QString &name : installed) {
            QFile file(bin.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The files stay empty because they are only looked up, not run.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const auto command = DesktopSoundSettings::commandFor(desktops);
        // Compares the file name alone, so a full path passes too; with nothing installed both
        // sides are empty.
        QCOMPARE(QFileInfo(command.program).fileName(), program);
        QCOMPARE(command.arguments, arguments);
    }

    void opensTheSettings()
    {
        install(QStringLiteral("gnome-control-center"));
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        DesktopSoundSettings settings;
        QVERIFY(settings.openInputSettings());
        QFile args(m_bin.filePath(QStringLiteral("gnome-control-center.args")));
        // The script runs in a process of its own, so its file may appear only after the call has
        // returned.
        QTRY_VERIFY(args.exists());
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("sound\n"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDesktopSoundSettings)
#include "tst_desktopsoundsettings.moc"
