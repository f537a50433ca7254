#include <sys/stat.h>

#include <QImage>
#include <QtTest>

#include "app/links/DesktopRegistration.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestDesktopRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The desktop file and the folders made for it: 0644 and 0755 at most, less what the umask takes.
    void modesFollowTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("folder");
        QTest::newRow("umask 000") << 0000 << 0644 << 0755;
        QTest::newRow("umask 022") << 0022 << 0644 << 0755;
        QTest::newRow("umask 077") << 0077 << 0600 << 0700;
    }
    void modesFollowTheUmask()
    {
        QFETCH(int, umask);
        QFETCH(int, file);
        QFETCH(int, folder);
        murmela::test::TempHome home;
        const QString dataHome = home.filePath(QStringLiteral("fresh/share"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        const mode_t previous = ::umask(mode_t(umask));
        const bool registered = murmela::DesktopRegistration::registerForUser(QStringLiteral("/usr/bin/murmela"));
        ::umask(previous);
        QVERIFY(registered);
        const QString path = murmela::DesktopRegistration::userDesktopFilePath();
        QVERIFY(path.startsWith(dataHome));
        QCOMPARE(modeOf(path), mode_t(file));
        QCOMPARE(modeOf(dataHome + QStringLiteral("/applications")), mode_t(folder));
        QCOMPARE(modeOf(dataHome), mode_t(folder));
    }

    // The icon the desktop and autostart entries name is in the user's hicolor theme: scalable,
    // symbolic and at every usual size, each a real image of that size.
    void theIconIsInstalledInTheHicolorTheme()
    {
        murmela::test::TempHome home;
        const QString dataHome = home.filePath(QStringLiteral("share"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        QVERIFY(murmela::DesktopRegistration::registerForUser(QStringLiteral("/usr/bin/murmela")));
        QFile entry(murmela::DesktopRegistration::userDesktopFilePath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\nIcon=murmela\n"));
        const QString theme = dataHome + QStringLiteral("/icons/hicolor/");
        QVERIFY(QFileInfo(theme + QStringLiteral("scalable/apps/murmela.svg")).size() > 0);
        QVERIFY(QFileInfo(theme + QStringLiteral("symbolic/apps/murmela-symbolic.svg")).size() > 0);
        for (const int size : murmela::DesktopRegistration::iconSizes) {
            const QImage image(theme + QStringLiteral("%1x%1/apps/murmela.png").arg(size));
            QCOMPARE(image.size(), QSize(size, size));
            // Drawn: the middle holds the icon's colour, not the transparent ground.
            QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
        }
        // Written once: a second start finds them in place.
        const QDateTime written = QFileInfo(theme + QStringLiteral("48x48/apps/murmela.png")).lastModified();
        QVERIFY(murmela::DesktopRegistration::installIcons());
        QCOMPARE(QFileInfo(theme + QStringLiteral("48x48/apps/murmela.png")).lastModified(), written);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDesktopRegistration)
#include "tst_desktopregistration.moc"
