#include <QLabel>
#include <QTest>

#include "foundation/ui/CaptureOutboxBanner.h"
#include "support/TestMain.h"

using namespace murmela;

// Captured words are the user's text, whatever they look like: the banner shows them as their
// characters, never as markup that could draw a local picture.
class TestCaptureOutboxBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capturedMarkupShowsAsItsCharacters_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("bold and a local picture")
            << QStringLiteral("<b>bold</b> <img src=\"file:///etc/hosts\" width=800 height=350>");
        QTest::newRow("a link") << QStringLiteral("<a href=\"https://example.org\">here</a>");
    }

    void capturedMarkupShowsAsItsCharacters()
    {
        QFETCH(QString, words);
        CaptureOutboxBanner banner(CaptureOutboxKind::mind, 1, [] {});
        banner.setObjectName(QStringLiteral("banner"));
        banner.setFailedEntries({{QStringLiteral("e1"), words}});
        const auto *shown = banner.findChild<QLabel *>(QStringLiteral("banner.failedText"));
        QVERIFY(shown);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        // One line, elided at its end: what shows is the words' own beginning.
        QVERIFY(shown->text().startsWith(words.left(12)));
        // The tooltip is rich text made of the escaped words: no tag of theirs survives.
        QVERIFY(!shown->toolTip().contains(u"<b>"));
        QVERIFY(!shown->toolTip().contains(u"<a "));
        QVERIFY(shown->toolTip().contains(u"&lt;"));
        for (const QLabel *label : banner.findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

MURMELA_TEST_MAIN(TestCaptureOutboxBanner)
#include "tst_captureoutboxbanner.moc"
