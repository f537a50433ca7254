#include <QPixmap>
#include <QTest>

#include "foundation/appearance/ThemedIcon.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestThemedIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Views ask for their icons at every build, paint and data() call: each is made once per
    // icon theme, and made again for another theme.
    void makesEachIconOncePerTheme()
    {
        int made = 0;
        const auto make = [&made] {
            ++made;
            QPixmap pixmap(8, 8);
            pixmap.fill(Qt::red);
            return QIcon(pixmap);
        };
        const QString before = QIcon::themeName();
        const qint64 first = keptIcon(u"test-kept"_s, make).cacheKey();
        QCOMPARE(keptIcon(u"test-kept"_s, make).cacheKey(), first);
        QCOMPARE(made, 1);
        keptIcon(u"test-other"_s, make);
        QCOMPARE(made, 2);
        QIcon::setThemeName(u"murmela-test-theme"_s);
        QVERIFY(keptIcon(u"test-kept"_s, make).cacheKey() != first);
        QCOMPARE(made, 3);
        QIcon::setThemeName(before);
        QCOMPARE(keptIcon(u"test-kept"_s, make).cacheKey(), first);
        QCOMPARE(made, 3);
    }

    // As QIcon::fromTheme with a fallback: a name the theme lacks gives the fallback, every time.
    void aMissingNameGivesTheFallback()
    {
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::blue);
        const QIcon fallback(pixmap);
        for (int ask = 0; ask < 2; ++ask)
            QCOMPARE(themedIcon(u"murmela-no-such-icon"_s, fallback).cacheKey(), fallback.cacheKey());
        QVERIFY(themedIcon(u"murmela-no-such-icon"_s).availableSizes().isEmpty());
    }
};

MURMELA_TEST_MAIN(TestThemedIcon)
#include "tst_themedicon.moc"
