/*
 * Builds the widgets that draw structured content and checks what they show: an infographic card,
 * a timeline, a diagram's source text, a flow layout and a list of action chips. Most tests build
 * one view and read back its child labels, geometry or exported image. The last one needs a
 * service, so it installs a host that points at a fake one and waits for the answer through the
 * event loop. The language is set once before the tests.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/renderers/MindActionItems.h"
#include "mind/ui/renderers/MindActionItemExtractor.h"
#include "mind/ui/renderers/MindInfographicView.h"
#include "mind/ui/renderers/MindMermaidView.h"
#include "mind/ui/renderers/MindTimelineView.h"
#include "support/FakeService.h"
#include "support/TestMain.h"
#include "../../TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The second section has a heading and no bullets, so the cards built from this list also cover an
// empty list.
QList<MindClient::InfographicSection> sections()
{
    return {{u"Why"_s, {u"Fewer steps"_s, u"One place for notes"_s}}, {u"Next"_s, {}}};
}

QStringList labelTexts(const QWidget &root)
{
    // The search goes through the whole tree in child order. The check of the untitled card relies
    // on that order: its first label has to be the first section's heading.
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// A chip of a fixed size, as the flow sees it.
class Block final : public QWidget
{
public:
    explicit Block(QSize size)
        : m_size(size)
    {
    }
    // With a fixed hint the expected rectangles follow from this size and the spacing alone, not
    // from a font or a style.
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

class TestMindRenderers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void infographicExportsASquareCard960PixelsWide()
    {
        MindInfographicView view(u"Release plan"_s, sections());
        // The view is 300 wide on screen, so an export 960 wide cannot simply be a copy of the
        // shown widget.
        view.resize(300, 400);
        view.show();
        const QImage image = view.renderExportImage();
        QCOMPARE(image.width(), 960);
        // The height depends on the fonts of the machine, so there is just a loose lower bound.
        QVERIFY(image.height() > 100);
        // Square corners: the gradient reaches the corner pixel.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
        // On screen the card is rounded: its corner shows what is under it.
        const QImage shown = view.grab().toImage();
        QVERIFY(shown.pixelColor(0, 0) != image.pixelColor(0, 0));
        QVERIFY(labelTexts(view).contains(u"Release plan"_s));
        QVERIFY(labelTexts(view).contains(u"Next"_s));

        // An empty title draws no title line.
        MindInfographicView untitled(QString(), sections());
        QVERIFY(labelTexts(untitled).startsWith(u"Why"_s));
    }

    void infographicExportTellsTheOutcome()
    {
        QTemporaryDir dir;
        MindInfographicView view(u"Plan"_s, sections());
        // Before the first export there is no feedback at all, neither success nor failure.
        QVERIFY(!view.exportFeedback());
        const QString path = dir.filePath(u"mind-infographic.png"_s);
        QVERIFY(view.exportTo(path));
        QCOMPARE(view.exportFeedback(), std::optional(AppLanguageStore::shared().t(u"mind.infographic.exported")));
        QCOMPARE(QImage(path).width(), 960);
        // A second export replaces the file.
        MindInfographicView other(u"Plan"_s, {{u"Only"_s, {}}});
        QVERIFY(other.exportTo(path));
        // This card has one section and the earlier one had two, so the file is measured against
        // this card's own render.
        QCOMPARE(QImage(path).height(), other.renderExportImage().height());
        // A folder that cannot be written: the failure text, not the success text.
        QVERIFY(!view.exportTo(dir.filePath(u"missing/folder/x.png"_s)));
        // The same view exported with success before, so the failure text has to replace the
        // success text.
        QCOMPARE(view.exportFeedback(), std::optional(AppLanguageStore::shared().t(u"mind.infographic.exportFailed")));
    }

    void timelineRowsSortedWithOptionalDetail()
    {
        MindTimelineView view({{u"2020"_s, u"Launch"_s, u"First public build"_s}, {u"1999"_s, u"Idea"_s, QString()},
            {u"2020-01"_s, u"Review"_s, u"Notes"_s}});
        QStringList order;
        for (const auto &event : view.rows())
            order.append(event.date);
        // The order agrees with plain text comparison: "2020" is a prefix of "2020-01" and so
        // comes before it.
        QCOMPARE(order, (QStringList {u"1999"_s, u"2020"_s, u"2020-01"_s}));
        QCOMPARE(view.findChildren<QWidget *>(u"mind-timeline-row"_s).size(), 3);
        // "Idea" has an empty detail and gets no detail label, so three rows give two labels.
        QCOMPARE(view.findChildren<QLabel *>(u"mind-timeline-detail"_s).size(), 2);
        QCOMPARE(view.maximumHeight(), MindTimelineView::kMaximumHeight);

        MindTimelineView empty({});
        QVERIFY(empty.findChildren<QWidget *>(u"mind-timeline-row"_s).isEmpty());
    }

    void mermaidShowsItsSourceAsText_data()
    {
        QTest::addColumn<QString>("diagram");
        // Left to detect the format itself, a label could take the bold tags as rich text and drop
        // them from what the user sees.
        QTest::newRow("markup") << u"graph TD\n  A[<b>start</b>] --> B{a < b}"_s;
        QTest::newRow("quote, backslash, script end") << u"graph LR\n  A['x\\\\y'] --> B[\"</script>\"]"_s;
        QTest::newRow("cyrillic") << u"graph TD\n  А[Начало] --> Б[Конец]"_s;
    }

    void mermaidShowsItsSourceAsText()
    {
        QFETCH(QString, diagram);
        MindMermaidView view;
        view.setDiagram(diagram);
        view.setDiagram(diagram);
        QCOMPARE(view.loads(), 2); // the empty start, then this diagram once
        QCOMPARE(view.shownText(), diagram);
        const auto *source = view.findChild<QLabel *>(u"mind-mermaid-source"_s);
        QCOMPARE(source->textFormat(), Qt::PlainText);
        QVERIFY(source->wordWrap());
        QVERIFY(!(source->textInteractionFlags() & Qt::TextEditable));
        QVERIFY(view.minimumHeight() >= MindMermaidView::kMinimumHeight);
    }

    void flowLayoutPlacesChips()
    {
        QWidget host;
        auto *flow = new MindFlowLayout(6, &host);
        QList<Block *> blocks;
        for (int i = 0; i < 3; ++i) {
            blocks.append(new Block(QSize(40, 10)));
            flow->addWidget(blocks.last());
        }
        // Two chips need 40 + 6 + 40 = 86 of the 100 pixels and a third would need 132, so it
        // wraps: 10 + 6 + 10 = 26 high.
        QCOMPARE(flow->heightForWidth(100), 26);
        // Setting the geometry by hand runs the layout without showing the host.
        flow->setGeometry(QRect(0, 0, 100, 26));
        QCOMPARE(blocks.at(0)->geometry(), QRect(0, 0, 40, 10));
        QCOMPARE(blocks.at(1)->geometry(), QRect(46, 0, 40, 10));
        QCOMPARE(blocks.at(2)->geometry(), QRect(0, 16, 40, 10));
    }

    void actionChipsReplaceTheComposerText()
    {
        std::unique_ptr<FakeService> fake;
        TestMindHost host;
        QVERIFY(restartFake(fake, host));
        MindHost::install(&host);
        // The first item has no "done" field and the second has it set to false; both must become
        // chips.
        fake->addRoute("POST", u"/v1/mind/extract-actions"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {QJsonObject {{u"text"_s, u"Book the venue"_s}},
                        QJsonObject {{u"text"_s, u"Send the agenda"_s}, {u"done"_s, false}}}}}));
        QString composer = u"draft"_s;
        MindActionItemExtractor extractor(u"n1"_s, [&](const QString &text) { composer = text; });
        QVERIFY(extractor.isHidden());
        extractor.setText(u"Plan the offsite next month."_s);
        QVERIFY(QTest::qWaitFor([&] { return extractor.chips().size() == 2; }, 5000));
        QVERIFY(!extractor.isHidden());
        // The callback gets the item's full text, and "draft" is gone afterwards rather than added
        // to.
        extractor.chips().at(1)->click();
        QCOMPARE(composer, u"Send the agenda"_s);

        // A text too short: the chips go, the view shows nothing.
        extractor.setText(u"ok"_s);
        QVERIFY(QTest::qWaitFor([&] { return extractor.chips().isEmpty(); }, 5000));
        QVERIFY(extractor.isHidden());
        // The count is still the one from the long text, so the short text was never sent.
        QCOMPARE(fake->count("POST", u"/v1/mind/extract-actions"_s), 1);
        // The installed host is a local of this test, so the pointer is taken back before the host
        // goes out of scope.
        MindHost::install(nullptr);
    }
};

MURMELA_TEST_MAIN(TestMindRenderers)
#include "tst_mindrenderers.moc"
