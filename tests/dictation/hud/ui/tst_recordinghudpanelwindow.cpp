/*
 * Checks the window that carries the recording pill: which points take the pointer, how clicks and
 * drags are told apart, how the panel grows for a hint, and how the live caption follows the pill.
 * The tests move the panel through setFrame(), orderFront(), orderOut() and setOpacity(), or
 * change the model, and read the result from the window's child views. What the panel tells the
 * display server is caught by RecordingSupport, a PanelWindowSupport that keeps the last input
 * region, so a test can compare it with the panel's own hit testing.
 */
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "dictation/hud/FakeHUD.h"
#include "dictation/hud/HUDPanelLayout.h"
#include "dictation/hud/HUDPlacement.h"
#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudLiveCaption.h"
#include "dictation/hud/ui/RecordingHUDClickOverlay.h"
#include "dictation/hud/ui/RecordingHUDEqualizerView.h"
#include "dictation/hud/ui/RecordingHUDHostingView.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"
#include "dictation/hud/ui/RecordingHUDView.h"
#include "platform/PanelWindowSupport.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Passed to the panel as a shared_ptr, so the test keeps its own hold on the object and can read
// the region after the panel has written it.
class RecordingSupport final : public PanelWindowSupport
{
public:
    bool composited = true;
    QList<QRect> region;
    int regionWrites = 0;

    bool hasCompositor() override { return composited; }
    // Replaces the earlier region instead of adding to it, so a test sees the area as it stands
    // after the latest change.
    void setInputRegion(quintptr, const QList<QRect> &rects) override
    {
        region = rects;
        ++regionWrites;
    }
    void showOnAllDesktops(quintptr) override { }
    void skipTaskbarAndPager(quintptr) override { }
};

} // namespace

class TestRecordingHUDPanelWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liveCaptionFollowsThePartialText()
    {
        RecordingHUDModel model;
        RecordingHUDPanelWindow panel(model, std::make_shared<RecordingSupport>());
        // Screen coordinates: the pill's top edge is at 900, which the caption's place is measured
        // against.
        panel.setFrame(QRectF(500, 900, 116, 34));
        panel.orderFront(true);
        model.displayMode = RecordingHUDModel::DisplayMode::Active;
        model.isLiveCapture = true;
        HudLiveCaption *caption = panel.liveCaption();
        QVERIFY(!caption->isVisible()); // no text yet

        const QString words = QStringLiteral("let's meet on Thursday at ten and go over the draft together, then "
                                             "send the summary to everyone who could not come to the meeting");
        // The caption must appear from the assignment alone: no events are processed before the
        // next check.
        model.previewText = words;
        QVERIFY(caption->isVisible());
        // The caption's last row has to be 893: one more is its lower edge at 894, and 6 points of
        // gap lead to the pill at 900.
        QCOMPARE(caption->geometry().bottom() + 1 + 6, 900); // above the pill with a gap
        QVERIFY(qAbs(caption->geometry().center().x() - QRect(500, 900, 116, 34).center().x()) <= 1); // centred
        QVERIFY(caption->width() <= HudLiveCaption::kMaxWidth);
        // A long text keeps its newest words.
        QVERIFY2(
            caption->shownText().endsWith(QStringLiteral("come to the meeting")), qPrintable(caption->shownText()));
        // The cut is made at the front and marked there with an ellipsis, so the words spoken last
        // stay readable.
        QVERIFY(caption->shownText().startsWith(QChar(0x2026)));

        panel.setFrame(QRectF(300, 700, 116, 34)); // the pill moved: the caption follows
        QCOMPARE(caption->geometry().bottom() + 1 + 6, 700);

        // The phase hides the caption but leaves the text in the model, so going back to Listening
        // shows it again without new words.
        model.phase = RecordingHUDModel::Phase::Transcribing; // the pill is gone
        QVERIFY(!caption->isVisible());
        model.phase = RecordingHUDModel::Phase::Listening;
        QVERIFY(caption->isVisible());
        // The model still asks for a caption here; taking the panel off the screen has to take the
        // caption along.
        panel.orderOut();
        QVERIFY(!caption->isVisible());
        // The panel is in front again, so it is the empty text that keeps the caption hidden and
        // not orderOut().
        panel.orderFront(true);
        model.previewText = QString();
        QVERIFY(!caption->isVisible());
    }

    void hitTesting_data()
    {
        // The points are in the panel's own coordinates, for a panel of 76 by 44. Without full
        // panel hits the area runs from x 12 to 64 and from y 20 to 44, so (12, 20) is its very
        // first corner and still counts, while (38, 5) lies above it and (5, 40) to its left. The
        // last row is past the width of 76 and stays out even with full panel hits.
        QTest::addColumn<bool>("fullPanel");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("takes");
        QTest::newRow("anchor area, bottom centre") << false << QPointF(38, 40) << true;
        QTest::newRow("anchor area, left edge") << false << QPointF(12, 20) << true;
        QTest::newRow("outside the anchor area, top") << false << QPointF(38, 5) << false;
        QTest::newRow("outside the anchor area, side") << false << QPointF(5, 40) << false;
        QTest::newRow("full panel, top") << true << QPointF(38, 5) << true;
        QTest::newRow("outside the panel") << true << QPointF(80, 5) << false;
    }

    void hitTesting()
    {
        QFETCH(bool, fullPanel);
        QFETCH(QPointF, point);
        RecordingHUDModel model;
        auto support = std::make_shared<RecordingSupport>();
        RecordingHUDPanelWindow panel(model, support);
        panel.setFrame(QRectF(100, 100, 76, 44));
        panel.orderFront(true);
        // Called on a panel that is already in front, so the region has to be written again for
        // the change.
        panel.setFullPanelHits(fullPanel);
        QTEST(panel.takesPointer(point), "takes");
        // The display server is told the same area.
        QCOMPARE(support->region.size(), 1);
        // The anchor area is centred and touches the bottom edge: 76 less 52 leaves 12 on each
        // side, and 44 less 24 puts its top at 20.
        QCOMPARE(support->region.first(), fullPanel ? QRect(0, 0, 76, 44) : QRect(12, 20, 52, 24));
    }

    // A hint's capsule grows to its text up to its widest, then wraps to a second line, never
    // cutting a word into an ellipsis while two lines hold the text; the panel grows around the
    // anchor's bottom centre and its input region follows it.
    void hintCapsulesFitTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << QStringLiteral("Ran 1 action") << 1;
        QTest::newRow("a few words") << QStringLiteral("Say \u201Ccomma\u201D or \u201Cperiod\u201D") << 1;
        QTest::newRow("two lines") << QStringLiteral("Say \u201Ccomma\u201D or \u201Cperiod\u201D while you "
                                                     "speak to punctuate")
                                   << 2;
        QTest::newRow("Right Ctrl in a key name")
            << QStringLiteral("Hold Right Ctrl a little longer to start dictating") << 2;
    }
    void hintCapsulesFitTheirText()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        auto support = std::make_shared<RecordingSupport>();
        // The HUD owns the panel; the pointer is taken in the factory before the unique_ptr is
        // handed over.
        RecordingHUDPanelWindow *panel = nullptr;
        auto screens = std::make_shared<test::FakeHUDScreens>();
        screens->list = {test::makeScreen(QStringLiteral("DP-1"), {0, 0, 1440, 900}, {0, 25, 1440, 805})};
        hud::RecordingHUD hud(
            [&panel, support](RecordingHUDModel &model) {
                auto made = std::make_unique<RecordingHUDPanelWindow>(model, support);
                panel = made.get();
                return made;
            },
            screens, std::make_shared<test::FakeHUDClock>());
        // Makes the HUD build its panel, so the factory above must have run when this returns.
        hud.presentIdle();
        QVERIFY(panel);
        // A copy of the frame before the hint, against which the growth is measured further down.
        const QRectF anchor = panel->frame();
        hud.showSpokenPunctHint(text, 60, {});
        QTRY_VERIFY(hud.model().spokenPunctHint->has_value());

        const RecordingHUDView *view = panel->hostingView()->hudView();
        const QRectF frame = panel->frame();
        // In the view's coordinates, so it is compared with a rectangle at 0,0 of the panel's size
        // and not with the frame on the screen.
        const QRectF capsule = view->drawnRect();
        QCOMPARE(view->shownNoticeLines().size(), lines);
        // Joining the lines with a space must give back the whole text: it is broken at spaces,
        // and no word is dropped or shortened.
        QCOMPARE(view->shownNoticeLines().join(u' '), text);
        // The capsule keeps at least 4 points from each edge of the panel.
        QVERIFY2(QRectF(0, 0, frame.width(), frame.height()).adjusted(4, 4, -4, -4).contains(capsule),
            qPrintable(QStringLiteral("capsule %1x%2 in a panel %3x%4")
                           .arg(capsule.width())
                           .arg(capsule.height())
                           .arg(frame.width())
                           .arg(frame.height())));
        QVERIFY(capsule.width() <= RecordingHUDView::kMaxHintCapsuleWidth);
        // Fitted: at most a point to spare beside the margins, or the anchor's own size.
        QVERIFY(frame.width() <= std::max(capsule.width() + 8 + 2, 76.0));
        QVERIFY(frame.height() <= std::max(capsule.height() + 8 + 1, 44.0));
        // A second line cannot fit in the anchor's height, so the panel must have grown upwards.
        if (lines == 2)
            QVERIFY(frame.height() > 44);
        // The bottom centre stays where it was, within a point for rounding, so the pill does not
        // seem to jump when a hint comes.
        QVERIFY(qAbs(frame.center().x() - anchor.center().x()) <= 1);
        QVERIFY(qAbs(frame.bottom() - anchor.bottom()) <= 1);
        // The region is worked out anew from the grown size; toAlignedRect() rounds outwards to
        // whole points, so no part of the area is lost.
        QCOMPARE(support->region, QList<QRect> {HUDPanelLayout::liveHitArea(frame.size()).toAlignedRect()});

        // The anchor again: the idle size.
        hud.returnToAnchor(false, true, true);
        QCOMPARE(panel->frame().size(), HUDPlacement::kIdleSize);
    }

    void fadedOrHiddenPanelLetsEverythingThrough()
    {
        RecordingHUDModel model;
        auto support = std::make_shared<RecordingSupport>();
        RecordingHUDPanelWindow panel(model, support);
        panel.orderFront(true);
        panel.setOpacity(0);
        QVERIFY(!panel.takesPointer(QPointF(38, 40)));
        QVERIFY(support->region.isEmpty());
        // Opaque again, so that only orderOut() can be the reason for the next refusal.
        panel.setOpacity(1);
        panel.orderOut();
        QVERIFY(!panel.takesPointer(QPointF(38, 40)));
    }

    void clickDragAndRightClick_data()
    {
        // The rows sit on both sides of the limit: a move of (1, 1), about 1.41 long, still counts
        // as a click, and (2, 0) already is a drag. A press ends as one or the other, so in each
        // row one count is 1 and the other 0.
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("dragEnds");
        QTest::newRow("no move is a click") << QPoint(0, 0) << 1 << 0;
        QTest::newRow("1 point is a click") << QPoint(1, 1) << 1 << 0;
        QTest::newRow("2 points start a drag") << QPoint(2, 0) << 0 << 1;
        QTest::newRow("a long drag") << QPoint(40, -30) << 0 << 1;
    }

    void clickDragAndRightClick()
    {
        QFETCH(QPoint, move);
        RecordingHUDModel model;
        // The panel also works without a PanelWindowSupport; this test does not look at the input
        // region.
        RecordingHUDPanelWindow panel(model, nullptr);
        panel.setFrame(QRectF(200, 200, 76, 44));
        panel.setClickOverlay(QRectF(6, 12, 64, 32));
        panel.orderFront(true);
        int clicks = 0;
        int dragEnds = 0;
        int rightClicks = 0;
        std::optional<QPointF> dragTo;
        panel.onClick = [&] { ++clicks; };
        panel.onDragEnd = [&] { ++dragEnds; };
        panel.onRightClick = [&] { ++rightClicks; };
        panel.onDragMove = [&](QPointF origin) { dragTo = origin; };
        RecordingHUDClickOverlay *overlay = panel.clickOverlay();
        const QPoint start(30, 16);
        QTest::mousePress(overlay, Qt::LeftButton, {}, start);
        // Built by hand to say what a move during a drag says: no button changed with this event,
        // but the left one is held down.
        QMouseEvent moved(QEvent::MouseMove, QPointF(start + move), overlay->mapToGlobal(QPointF(start + move)),
            Qt::NoButton, Qt::LeftButton, {});
        // Delivered at once, so the drag has begun before the release is sent.
        QCoreApplication::sendEvent(overlay, &moved);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, start + move);
        QTEST(clicks, "clicks");
        QTEST(dragEnds, "dragEnds");
        // The reported origin is the frame's origin plus the whole move, with nothing taken off
        // for the limit: (40, -30) gives (240, 170). A click never sets dragTo, so it may only be
        // read after a drag.
        if (dragEnds)
            QCOMPARE(*dragTo, QPointF(200, 200) + QPointF(move));
        QTest::mousePress(overlay, Qt::RightButton, {}, start);
        QCOMPARE(rightClicks, 1); // at once, on the press
        QTest::mouseRelease(overlay, Qt::RightButton, {}, start);
        QCOMPARE(rightClicks, 1);
        // The right button must not have added a click, so the count is still the one from the
        // left press.
        QCOMPARE(clicks, dragEnds ? 0 : 1);
    }

    void overlayAndEqualizerPlacement()
    {
        RecordingHUDModel model;
        RecordingHUDPanelWindow panel(model, nullptr);
        panel.setFrame(QRectF(0, 0, 116, 36));
        panel.startEqualizer(QRectF(8, 10, 100, 26), HudEqualizerMode::Grid);
        QVERIFY(panel.isEqualizerVisible());
        QCOMPARE(panel.equalizerView()->geometry(), QRect(8, 10, 100, 26));
        // The equalizer lies over the pill and must let the mouse through to what takes the
        // clicks.
        QVERIFY(panel.equalizerView()->testAttribute(Qt::WA_TransparentForMouseEvents));
        panel.setClickOverlay(QRectF(2, 0, 112, 36));
        // The panel is never shown in this test, so isVisible() would be false; isVisibleTo() asks
        // for the overlay's own state.
        QVERIFY(panel.clickOverlay()->isVisibleTo(&panel));
        // Sets a level other than 0, so that the 0 after stopEqualizer() shows a reset.
        panel.setEqualizerLevel(0.7);
        panel.stopEqualizer();
        QVERIFY(!panel.isEqualizerVisible());
        QCOMPARE(panel.equalizerView()->audioLevel(), 0.0);
        panel.setClickOverlay(std::nullopt);
        QVERIFY(!panel.clickOverlay()->isVisibleTo(&panel));
    }

    void neverTakesTheFocus()
    {
        RecordingHUDModel model;
        RecordingHUDPanelWindow panel(model, nullptr);
        // The panel comes up while the user works in another window; taking the focus would move
        // the typing away from there. The flag refuses the focus altogether, and the attribute
        // below keeps show() from activating the window.
        QVERIFY(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(panel.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        panel.orderFront(true);
        QVERIFY(!panel.isActiveWindow());
    }

    void pillDrawsAtLevelZero_data()
    {
        QTest::addColumn<HudEqualizerMode>("mode");
        QTest::newRow("whisper") << HudEqualizerMode::Whisper;
        QTest::newRow("line") << HudEqualizerMode::Line;
        QTest::newRow("dot") << HudEqualizerMode::Dot;
        QTest::newRow("grid") << HudEqualizerMode::Grid;
    }

    void pillDrawsAtLevelZero()
    {
        QFETCH(HudEqualizerMode, mode);
        QImage image(100, 26, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RecordingHUDEqualizerView::paintPill(painter, QRectF(0, 0, 100, 26), mode, 0, 0);
        // The painter must be done with the image before its pixels are read.
        painter.end();
        // Something light is drawn at the centre (bars, the line or the dot) even without sound.
        QVERIFY(qRed(image.pixel(50, 13)) > 60 || qRed(image.pixel(44, 13)) > 60 || qRed(image.pixel(56, 13)) > 60);
        // A rectangle this small is left alone: the pixel in the middle must still be the
        // transparent fill.
        QImage tiny(8, 8, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        QPainter small(&tiny);
        RecordingHUDEqualizerView::paintPill(small, QRectF(0, 0, 8, 8), mode, 1, 0);
        small.end();
        QCOMPARE(tiny.pixel(4, 4), QColor(Qt::transparent).rgba());
    }
};

MURMELA_TEST_MAIN(TestRecordingHUDPanelWindow)
#include "tst_recordinghudpanelwindow.moc"
