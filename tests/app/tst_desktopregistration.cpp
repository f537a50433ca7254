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

    // A later start draws the sizes again only when the scalable icon in place is another one
    // (an older version's) or a size went missing; else what is in place stays, even junk.
    void theSizesAreDrawnAgainOnlyWhenTheIconChangedOrOneIsMissing_data()
    {
        QTest::addColumn<bool>("otherIcon");
        QTest::addColumn<bool>("sizeRemoved");
        QTest::addColumn<bool>("drawnAgain");
        QTest::newRow("the same icon, every size") << false << false << false;
        QTest::newRow("an older icon in place") << true << false << true;
        QTest::newRow("a size removed") << false << true << true;
    }
    void theSizesAreDrawnAgainOnlyWhenTheIconChangedOrOneIsMissing()
    {
        QFETCH(bool, otherIcon);
        QFETCH(bool, sizeRemoved);
        QFETCH(bool, drawnAgain);
        murmela::test::TempHome home;
        const QString dataHome = home.filePath(QStringLiteral("share"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        QVERIFY(murmela::DesktopRegistration::installIcons());
        const QString theme = dataHome + QStringLiteral("/icons/hicolor/");
        // A size that reads as no image: drawn again, it is one.
        const QString marked = theme + QStringLiteral("32x32/apps/murmela.png");
        QFile junk(marked);
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(junk.write("not a picture") > 0);
        junk.close();
        if (otherIcon) {
            QFile scalable(theme + QStringLiteral("scalable/apps/murmela.svg"));
            QVERIFY(scalable.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(scalable.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") > 0);
        }
        const QString removed = theme + QStringLiteral("64x64/apps/murmela.png");
        if (sizeRemoved)
            QVERIFY(QFile::remove(removed));
        QVERIFY(murmela::DesktopRegistration::installIcons());
        QCOMPARE(QImage(marked).size() == QSize(32, 32), drawnAgain);
        QCOMPARE(QImage(removed).size(), QSize(64, 64));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDesktopRegistration)
#include "tst_desktopregistration.moc"
