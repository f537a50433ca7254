#include <QtTest>

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "base/UserDefaults.h"
#include "foundation/appearance/AppearanceStore.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindStyleFavorites.h"
#include "mind/style/MindTheme.h"
#include "mind/ui/style/MindEnvironmentBackdrop.h"
#include "mind/ui/style/MindEnvironmentGallery.h"
#include "mind/ui/style/MindPersonaPicker.h"
#include "mind/ui/style/MindReadingStylePicker.h"
#include "mind/ui/style/MindReadingTextModifier.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/ui/style/MindTextureLayer.h"
#include "mind/ui/style/MindWindowDarkAppearance.h"
#include "platform/MotionPreference.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

void hover(QWidget *tile, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(tile, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(tile, &event);
    }
}

QImage frame(const MindBackdropModel &model, double drift, QSize size = {720, 450}, qreal ratio = 1)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    MindBackdropCache cache;
    QPainter painter(&image);
    MindEnvironmentBackdrop::paintFrame(painter, size, model, drift, cache);
    return image;
}

// Within a step or two of rounding on each channel.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

// A pane that paints all of `place` in `colour`, as the window's opaque panes do.
void opaquePane(QWidget *parent, const QRect &place, const QColor &colour)
{
    auto *pane = new QWidget(parent);
    pane->setGeometry(place);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, colour);
    pane->setPalette(palette);
}

int brightness(const QImage &image, QPointF at)
{
    const QColor c = image.pixelColor(at.toPoint());
    return c.red() + c.green() + c.blue();
}

} // namespace

class TestMindStyleViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        m_defaults.emplace();
        m_store = new MindReadingStyleStore(&*m_defaults);
        MindStyleFavorites::install({});
        AppearanceStore::shared().apply(UiTheme::Light);
    }
    void cleanup()
    {
        delete m_store;
        m_defaults.reset();
        m_home.reset();
    }

    void theGlowsRestWhileMotionIsReduced()
    {
        FixedMotionPreference motion(true);
        MindEnvironmentBackdrop backdrop(*m_store, &motion);
        backdrop.resize(720, 450);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        QVERIFY(!backdrop.isDrifting());
        QCOMPARE(backdrop.drift(), 0.0);
        QVERIFY(backdrop.testAttribute(Qt::WA_TransparentForMouseEvents));

        // Motion allowed: the glows start their journey; reduced again: back to rest at once.
        motion.setReduceMotion(false);
        QVERIFY(backdrop.isDrifting());
        QTRY_VERIFY(backdrop.drift() > 0);
        motion.setReduceMotion(true);
        QVERIFY(!backdrop.isDrifting());
        QCOMPARE(backdrop.drift(), 0.0);
        backdrop.hide();
        motion.setReduceMotion(false);
        QVERIFY(!backdrop.isDrifting());
    }

    // Around the opaque panes in front, painted a rectangle of the region at a time, the backdrop
    // shows what one frame of it draws.
    void aroundThePanesTheBackdropShowsOneFrame()
    {
        FixedMotionPreference motion(true);
        QWidget window;
        window.resize(720, 450);
        auto *backdrop = new MindEnvironmentBackdrop(*m_store, &motion, &window);
        backdrop->setGeometry(window.rect());
        const QList<QRect> panes {{20, 60, 200, 300}, {260, 30, 180, 400}, {500, 100, 150, 120}};
        for (const QRect &place : panes)
            opaquePane(&window, place, Qt::white);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The first paint shows the page; the look follows once its pieces are made.
        QTRY_VERIFY(!backdrop->makingPieces());
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        const QImage whole = frame(backdrop->model(), 0, window.size(), shown.devicePixelRatio());
        QRegion around(window.rect());
        for (const QRect &place : panes)
            around -= place;
        QVERIFY(around.rectCount() > 3);
        for (const QRect &part : around)
            QVERIFY2(shown.copy(part) == whole.copy(part),
                qPrintable(u"%1,%2 %3x%4"_s.arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())));
    }

    // Drawn off screen before its window shows, as the window's first frame is made ready at a
    // start, the backdrop draws the page alone: its glows and texture are made once the window is
    // shown, and then look as one frame draws them.
    void offScreenBeforeItsWindowShowsTheBackdropDrawsThePageAlone()
    {
        FixedMotionPreference motion(true);
        QWidget window;
        window.resize(720, 450);
        auto *backdrop = new MindEnvironmentBackdrop(*m_store, &motion, &window);
        backdrop->setGeometry(window.rect());
        QImage offScreen(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&offScreen);
        QImage page(window.size(), QImage::Format_ARGB32_Premultiplied);
        page.fill(backdrop->model().page);
        QCOMPARE(offScreen, page);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shown = [&] { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
        const QImage whole = frame(backdrop->model(), 0, window.size(), shown().devicePixelRatio());
        QVERIFY(whole != page);
        QTRY_COMPARE(shown(), whole);
    }

    // A repaint while the pieces are made a turn each after the first show (the palette the
    // panes take as the window opens) draws the page again and leaves the pieces to their turns:
    // made at once in it, they held that paint for the time of all of them.
    void aRepaintWhileThePiecesAreMadeLeavesThemToTheirTurns()
    {
        FixedMotionPreference motion(true);
        QWidget window;
        window.resize(720, 450);
        auto *backdrop = new MindEnvironmentBackdrop(*m_store, &motion, &window);
        backdrop->setGeometry(window.rect());
        // Shown, its first paint and a repaint come before any turn of the event loop.
        window.show();
        QImage page(window.size(), QImage::Format_ARGB32_Premultiplied);
        page.fill(backdrop->model().page);
        for (int paint = 0; paint < 2; ++paint) {
            QImage drawn(window.size(), QImage::Format_ARGB32_Premultiplied);
            window.render(&drawn);
            QCOMPARE(drawn, page);
            QVERIFY(backdrop->makingPieces());
        }
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!backdrop->makingPieces());
        QImage whole(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&whole);
        QCOMPARE(whole, frame(backdrop->model(), 0, window.size()));
    }

    // The pieces a frame draws from, made one at a time (a turn each as a window first shows):
    // a new size makes each glow's mask, the base, its texture and each glow, a new look over them
    // all but the masks, a look taken back partway through another all of its own again, and what
    // they draw is what one frame made at once draws.
    void piecesMadeOneAtATimeDrawTheFrame_data()
    {
        QTest::addColumn<QSize>("cachedSize");
        QTest::addColumn<int>("cachedStyle");
        QTest::addColumn<int>("otherPieces");
        QTest::addColumn<int>("pieces");
        const int none = -1;
        QTest::newRow("nothing cached") << QSize() << none << 0 << 6;
        QTest::newRow("a new look over a cached one") << QSize(720, 450) << int(MindReadingStyleId::Paper) << 0 << 4;
        QTest::newRow("a new size") << QSize(640, 400) << int(MindReadingStyleId::Ink) << 0 << 6;
        QTest::newRow("all cached") << QSize(720, 450) << int(MindReadingStyleId::Ink) << 0 << 0;
        // The pieces the other look left are made again for this one, and only those.
        QTest::newRow("back after another's canvas") << QSize(720, 450) << int(MindReadingStyleId::Ink) << 1 << 1;
        QTest::newRow("back after another's base") << QSize(720, 450) << int(MindReadingStyleId::Ink) << 2 << 3;
        QTest::newRow("back after another's glow") << QSize(720, 450) << int(MindReadingStyleId::Ink) << 3 << 4;
    }

    void piecesMadeOneAtATimeDrawTheFrame()
    {
        QFETCH(QSize, cachedSize);
        QFETCH(int, cachedStyle);
        QFETCH(int, otherPieces);
        QFETCH(int, pieces);
        const MindEnvironmentLook look;
        const MindBackdropModel model = MindBackdropModel::of(MindReadingStyleId::Ink, look);
        const QSize size(720, 450);
        MindBackdropCache cache;
        if (cachedStyle >= 0) {
            while (MindEnvironmentBackdrop::makeNextPiece(
                cache, cachedSize, MindBackdropModel::of(MindReadingStyleId(cachedStyle), look))) { }
        }
        const MindBackdropModel other = MindBackdropModel::of(MindReadingStyleId::Paper, look);
        for (int i = 0; i < otherPieces; ++i)
            QVERIFY(MindEnvironmentBackdrop::makeNextPiece(cache, size, other));
        int made = 0;
        while (MindEnvironmentBackdrop::makeNextPiece(cache, size, model))
            ++made;
        QCOMPARE(made, pieces);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        MindEnvironmentBackdrop::paintFrame(painter, size, model, 0.3, cache);
        painter.end();
        QCOMPARE(image, frame(model, 0.3, size));
    }

    // A frame of the drift differs from the one before only where the backdrop asks to be drawn
    // again: the glows' rims, for a step well short of the whole window.
    void aStepOfTheDriftChangesOnlyTheGlowsRims_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("small");
        QTest::newRow("a step from rest") << 0.0 << 0.01 << qreal(1) << true;
        QTest::newRow("a step midway") << 0.5 << 0.52 << qreal(1) << true;
        QTest::newRow("a step back") << 0.52 << 0.5 << qreal(1) << true;
        QTest::newRow("a step at twice the pixels") << 0.3 << 0.32 << qreal(2) << true;
        QTest::newRow("end to end") << 0.0 << 1.0 << qreal(1) << false;
    }

    void aStepOfTheDriftChangesOnlyTheGlowsRims()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(qreal, ratio);
        QFETCH(bool, small);
        FixedMotionPreference motion(true);
        const MindEnvironmentBackdrop backdrop(*m_store, &motion);
        const QSize size(1440, 900);
        const QImage before = frame(backdrop.model(), from, size, ratio);
        const QImage after = frame(backdrop.model(), to, size, ratio);
        QVERIFY(before != after);
        MindBackdropCache cache;
        QImage scratch(size, QImage::Format_RGB32);
        QPainter painter(&scratch);
        MindEnvironmentBackdrop::paintFrame(painter, size, backdrop.model(), from, cache);
        const QRegion changed = MindEnvironmentBackdrop::changedBetween(cache, from, to);
        qint64 area = 0;
        for (const QRect &part : changed)
            area += qint64(part.width()) * part.height();
        if (small)
            QVERIFY2(area < qint64(size.width()) * size.height() * 2 / 3, qPrintable(QString::number(area)));
        QRegion same(QRect(QPoint(0, 0), size));
        same -= changed;
        for (const QRect &part : same) {
            const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
            QVERIFY2(before.copy(pixels) == after.copy(pixels),
                qPrintable(u"%1,%2 %3x%4"_s.arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())));
        }
    }

    // From one place of the drift to the next each glow changes no pixel by more than a shade,
    // over the darkest and the brightest the backdrop lays beneath it; with the effects off there
    // is nothing to draw.
    void aFrameMovesEachGlowByAShadeAtMost_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("effects");
        QTest::addColumn<QColor>("accent");
        QTest::newRow("default") << int(MindReadingStyleId::Default) << 1 << QColor();
        QTest::newRow("strongest effects") << int(MindReadingStyleId::Default) << 2 << QColor();
        QTest::newRow("white accent") << int(MindReadingStyleId::Ink) << 2 << QColor(Qt::white);
        QTest::newRow("navy") << int(MindReadingStyleId::Navy) << 2 << QColor();
        QTest::newRow("effects off") << int(MindReadingStyleId::Default) << 0 << QColor();
    }

    void aFrameMovesEachGlowByAShadeAtMost()
    {
        QFETCH(int, style);
        QFETCH(int, effects);
        QFETCH(QColor, accent);
        MindEnvironmentLook look;
        look.effectIntensity = effects;
        if (accent.isValid())
            look.accentOverride = accent;
        const MindBackdropModel model = MindBackdropModel::of(MindReadingStyleId(style), look);
        const QSize size(1440, 900);
        MindBackdropCache cache;
        QImage scratch(size, QImage::Format_RGB32);
        QPainter painter(&scratch);
        MindEnvironmentBackdrop::paintFrame(painter, size, model, 0, cache);
        const int places = MindEnvironmentBackdrop::placesPerLeg(cache);
        if (effects == 0) {
            QCOMPARE(places, 0);
            return;
        }
        QVERIFY(places > 0);
        const auto most = [](const QImage &a, const QImage &b) {
            int largest = 0;
            for (int y = 0; y < a.height(); ++y) {
                const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = 0; x < a.width(); ++x)
                    largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])),
                        std::abs(qGreen(p[x]) - qGreen(q[x])), std::abs(qBlue(p[x]) - qBlue(q[x]))});
            }
            return largest;
        };
        // On an even canvas only the move from one place to the next matters, and those moves
        // differ only by their rounding to whole pixels: each is tried.
        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        const auto topLeft = [&](const QPixmap &glow, QPointF offset) {
            return (centre + offset - QPointF(glow.width() / 2.0, glow.height() / 2.0)).toPoint();
        };
        for (const auto &[glow, offset] : {std::pair {&cache.accentGlow, &MindBackdropModel::accentOffset},
                 std::pair {&cache.yellowGlow, &MindBackdropModel::yellowOffset}}) {
            QList<QPoint> moves;
            for (int place = 0; place < places; ++place) {
                const QPoint move = topLeft(*glow, offset(size, double(place + 1) / places))
                    - topLeft(*glow, offset(size, double(place) / places));
                if (!moves.contains(move))
                    moves.append(move);
            }
            for (const QPoint move : moves) {
                const QSize room = glow->size() + QSize(std::abs(move.x()), std::abs(move.y()));
                const QPoint from(std::max(0, -move.x()), std::max(0, -move.y()));
                for (const int under : {0, cache.brightest}) {
                    const auto drawn = [&](QPoint at) {
                        QImage canvas(room, QImage::Format_RGB32);
                        canvas.fill(QColor(under, under, under));
                        QPainter on(&canvas);
                        on.drawPixmap(at, *glow);
                        return canvas;
                    };
                    QVERIFY2(most(drawn(from), drawn(from + move)) <= 1,
                        qPrintable(u"a move of %1,%2 over %3"_s.arg(move.x()).arg(move.y()).arg(under)));
                }
            }
        }
    }

    // Behind another window the glows hold still and nothing is drawn; in front again they go on.
    void theGlowsHoldWhileTheWindowIsOutOfSight()
    {
        FixedMotionPreference motion(false);
        QWidget window;
        window.resize(720, 450);
        auto *backdrop = new MindEnvironmentBackdrop(*m_store, &motion, &window);
        backdrop->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(backdrop->isDrawingFrames());
        QTRY_VERIFY(backdrop->drift() > 0);

        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!backdrop->isDrawingFrames());
        QVERIFY(backdrop->isDrifting());
        const double held = backdrop->drift();
        QCoreApplication::processEvents();
        QCOMPARE(backdrop->drift(), held);

        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(backdrop->isDrawingFrames());
        QTRY_VERIFY(backdrop->drift() != held);
    }

    // A scroll in front holds the glows where they are; once it rests they drift on from there.
    void theGlowsHoldWhileAPaneScrolls()
    {
        FixedMotionPreference motion(false);
        MindEnvironmentBackdrop backdrop(*m_store, &motion);
        backdrop.resize(720, 450);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        QTRY_VERIFY(backdrop.drift() > 0);
        backdrop.holdForScroll();
        const double held = backdrop.drift();
        QVERIFY(backdrop.isDrifting());
        QCoreApplication::processEvents();
        QCOMPARE(backdrop.drift(), held);
        QTRY_VERIFY(backdrop.drift() > held);
        // Hidden and shown again while held: the drift goes on as well.
        backdrop.holdForScroll();
        backdrop.hide();
        QVERIFY(!backdrop.isDrifting());
        backdrop.show();
        QVERIFY(backdrop.isDrifting());
        QTRY_VERIFY(backdrop.drift() > 0);
    }

    // The backdrop leaves to an opaque pane only what the pane shows: where the pane's container
    // cuts it off, the backdrop is still drawn.
    void theBackdropShowsWhereNoOpaquePaneCovers()
    {
        FixedMotionPreference motion(true);
        QWidget window;
        window.resize(400, 300);
        auto *backdrop = new MindEnvironmentBackdrop(*m_store, &motion, &window);
        backdrop->setGeometry(window.rect());
        auto *box = new QWidget(&window);
        box->setGeometry(100, 100, 100, 100);
        opaquePane(box, QRect(50, 50, 200, 200), Qt::red);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!backdrop->makingPieces());
        const QImage shot = window.grab().toImage();
        const QImage alone = frame(backdrop->model(), 0, window.size());
        QCOMPARE(shot.pixel(170, 170) & 0xffffff, QColor(Qt::red).rgb() & 0xffffff);
        for (const QPoint point : {QPoint(250, 250), QPoint(120, 250), QPoint(20, 20)})
            QCOMPARE(shot.pixel(point) & 0xffffff, alone.pixel(point) & 0xffffff);
    }

    // Drawn offscreen: the accent glow lights its resting place at drift 0 and the far end at 1.
    void theGlowsAreDrawnWhereTheyAre()
    {
        MindEnvironmentLook look;
        look.effectIntensity = 2;
        look.accentOverride = QColor(Qt::white);
        const MindBackdropModel model = MindBackdropModel::of(MindReadingStyleId::Ink, look);
        const QSize size(720, 450);
        const QPointF centre(360, 225);
        const QPointF rest = centre + MindBackdropModel::accentOffset(size, 0) + QPointF(-60, 0);
        const QPointF far = centre + MindBackdropModel::accentOffset(size, 1) + QPointF(60, 0);
        const QImage atRest = frame(model, 0, size);
        const QImage atEnd = frame(model, 1, size);
        QVERIFY(brightness(atRest, rest) > brightness(atEnd, rest));
        QVERIFY(brightness(atEnd, far) > brightness(atRest, far));

        // With the effects off, nothing glows: both drifts draw the same picture.
        look.effectIntensity = 0;
        const MindBackdropModel off = MindBackdropModel::of(MindReadingStyleId::Ink, look);
        QCOMPARE(frame(off, 0, size), frame(off, 1, size));
    }

    void theTextureIsDrawnAtItsIntensity()
    {
        MindEnvironmentLook look;
        look.effectIntensity = 0;
        const QImage textured = frame(MindBackdropModel::of(MindReadingStyleId::Paper, look), 0);
        look.textureIntensity = 0;
        const QImage plain = frame(MindBackdropModel::of(MindReadingStyleId::Paper, look), 0);
        QVERIFY(textured != plain);
    }

    // The texture's own blend draws what the painter's soft light draws, within a step of
    // rounding: over a canvas that runs through dark, middle and light values, with the style's
    // tiles and a tile of the extremes (clear, white, black, half-covered), at several opacities.
    void theTextureBlendsAsThePainterDoes_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::newRow("faint") << 0.12;
        QTest::newRow("half") << 0.5;
        QTest::newRow("whole") << 1.0;
    }
    void theTextureBlendsAsThePainterDoes()
    {
        QFETCH(double, opacity);
        QImage canvas(300, 130, QImage::Format_RGB32);
        {
            QPainter painter(&canvas);
            QLinearGradient ramp(0, 0, 300, 130);
            ramp.setColorAt(0, Qt::black);
            ramp.setColorAt(0.3, QColor(40, 120, 200));
            ramp.setColorAt(0.7, QColor(230, 60, 10));
            ramp.setColorAt(1, Qt::white);
            painter.fillRect(canvas.rect(), ramp);
        }
        QImage extremes(7, 5, QImage::Format_ARGB32_Premultiplied);
        const QRgb kinds[] = {0, 0xffffffffu, 0xff000000u, 0x80808080u, 0x80000000u, 0x80800000u, 0xff4080c0u};
        for (int y = 0; y < extremes.height(); ++y)
            for (int x = 0; x < extremes.width(); ++x)
                reinterpret_cast<QRgb *>(extremes.scanLine(y))[x] = kinds[(x + y) % 7];
        QList<QImage> tiles {extremes};
        for (const MindTextureId id : MindTextures::allCases)
            tiles.append(MindTextureLayer::tile(id));
        for (const QImage &tile : std::as_const(tiles)) {
            QVERIFY(!tile.isNull());
            QImage ours = canvas;
            MindEnvironmentBackdrop::softLightTiled(ours, tile, opacity);
            QImage painted = canvas;
            {
                QPainter painter(&painted);
                painter.setOpacity(opacity);
                painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
                painter.drawTiledPixmap(painted.rect(), QPixmap::fromImage(tile));
            }
            int worst = 0;
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    const QRgb a = ours.pixel(x, y), b = painted.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
                }
            }
            QVERIFY2(worst <= 1,
                qPrintable(u"a channel %1 off, tile %2x%3"_s.arg(worst).arg(tile.width()).arg(tile.height())));
        }
    }

    // A glow is its blurred disc laid out round its centre: full in the middle, clear in the
    // corners, the same at one distance in every direction, falling off outwards, and half
    // covered about the disc's own edge. Tinted, it is the colour in the measure of the cover.
    void aGlowIsARoundBlurredDisc()
    {
        const double diameter = 400, blur = 48;
        const QImage mask = MindEnvironmentBackdrop::glowMask(diameter, blur);
        const int side = int(std::ceil(diameter + 4 * blur));
        QCOMPARE(mask.size(), QSize(side, side));
        const double middle = 2 * blur + diameter / 2;
        const auto cover = [&](double angle, double distance) {
            const QPoint at(int(std::lround(middle + distance * std::cos(angle) - 0.5)),
                int(std::lround(middle + distance * std::sin(angle) - 0.5)));
            return int(mask.constScanLine(at.y())[at.x()]);
        };
        QCOMPARE(cover(0, 0), 255);
        QCOMPARE(int(mask.constScanLine(0)[0]), 0);
        QCOMPARE(int(mask.constScanLine(side - 1)[side - 1]), 0);
        int previous = 256;
        for (double distance = 0; distance < middle - 2; distance += 6) {
            const int along = cover(0, distance);
            QVERIFY2(along <= previous, qPrintable(u"rises at %1"_s.arg(distance)));
            previous = along;
            for (const double angle : {0.7, 1.6, 2.5, 3.3, 4.1, 5.5})
                QVERIFY2(std::abs(cover(angle, distance) - along) <= 6,
                    qPrintable(
                        u"not round at %1: %2 against %3"_s.arg(distance).arg(cover(angle, distance)).arg(along)));
        }
        QVERIFY(std::abs(cover(0, diameter / 2) - 128) <= 20);
        QVERIFY(cover(0, diameter / 2 - blur) > 215);
        QVERIFY(cover(0, diameter / 2 + blur) < 40);

        const QColor colour = QColor::fromRgb(240, 120, 30, 200);
        const QImage glow = MindEnvironmentBackdrop::tinted(mask, colour).toImage();
        const QRgb full = qPremultiply(colour.rgba());
        const QPoint centre {int(middle), int(middle)};
        QCOMPARE(glow.pixel(centre), full);
        QCOMPARE(glow.pixel(0, 0), 0u);
        const QPoint edge(int(middle + diameter / 2), int(middle));
        const int part = mask.constScanLine(edge.y())[edge.x()];
        QVERIFY(std::abs(qAlpha(glow.pixel(edge)) - qAlpha(full) * part / 255) <= 1);
        QVERIFY(std::abs(qRed(glow.pixel(edge)) - qRed(full) * part / 255) <= 1);
    }

    // The own picture lies under the gradient, dimmed; without one that layer is simply absent.
    void theOwnPictureIsDrawnWhenThereIsOne()
    {
        const QString path = m_home->filePath(u"picture.png"_s);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(250, 40, 40));
        QVERIFY(picture.save(path));
        MindEnvironmentLook look;
        look.effectIntensity = 0;
        look.textureIntensity = 0;
        const QImage without = frame(MindBackdropModel::of(MindReadingStyleId::Ink, look), 0);
        look.hasLocalBackgroundImage = true;
        look.backgroundImagePath = path;
        MindEnvironmentLook::setProvider([look] { return look; });
        const QImage with = frame(MindBackdropModel::of(MindReadingStyleId::Ink, look), 0);
        MindEnvironmentLook::setProvider({});
        const QColor centre = with.pixelColor(360, 225);
        QVERIFY(centre.red() > without.pixelColor(360, 225).red() + 5);
        QVERIFY(centre.red() > centre.green());
    }

    // The environment's canvas colour is what the backdrop lays beneath the panes; an override
    // that is no colour leaves the dark page.
    void theBackdropDrawsTheCanvasColour()
    {
        MindEnvironmentLook look;
        look.effectIntensity = 0;
        look.textureIntensity = 0;
        const QImage plain = frame(MindBackdropModel::of(MindReadingStyleId::Ink, look), 0);
        QVERIFY(near(plain.pixelColor(0, 0), MindTheme::lm3Page()));
        look.backgroundOverride = QColor(0x1e, 0x3a, 0x5f);
        const MindBackdropModel model = MindBackdropModel::of(MindReadingStyleId::Ink, look);
        QCOMPARE(model.page, QColor(0x1e, 0x3a, 0x5f));
        const QImage canvas = frame(model, 0);
        QVERIFY(near(canvas.pixelColor(0, 0), QColor(0x1e, 0x3a, 0x5f)));
        QVERIFY(near(canvas.pixelColor(719, 449), QColor(0x1e, 0x3a, 0x5f)));
        // Across the middle too the canvas shows, not the fixed inset band.
        const QColor middle = canvas.pixelColor(480, 300);
        QVERIFY(middle.blue() > middle.red() + 30);
        look.backgroundOverride.reset();
        QCOMPARE(frame(MindBackdropModel::of(MindReadingStyleId::Ink, look), 0), plain);
    }

    void theBackdropFollowsThePreview()
    {
        FixedMotionPreference motion(true);
        MindEnvironmentBackdrop backdrop(*m_store, &motion);
        QCOMPARE(backdrop.model().accent, MindReadingStyles::byId(MindReadingStyleId::Default).accent);
        m_store->setPreviewStyleId(MindReadingStyleId::Navy);
        QCOMPARE(backdrop.model().accent, MindReadingStyles::byId(MindReadingStyleId::Navy).accent);
        QCOMPARE(backdrop.model().texture, std::nullopt);
    }

    void theLastTileEnteredIsPreviewed()
    {
        MindEnvironmentGallery gallery(std::nullopt, *m_store);
        gallery.show();
        MindEnvironmentGalleryTile *a = gallery.tile(MindReadingStyleId::Sepia);
        MindEnvironmentGalleryTile *b = gallery.tile(MindReadingStyleId::Frost);
        hover(a, true);
        QCOMPARE(m_store->previewStyleId(), std::optional(MindReadingStyleId::Sepia));
        // B's entry comes before A's exit.
        hover(b, true);
        hover(a, false);
        QCOMPARE(m_store->previewStyleId(), std::optional(MindReadingStyleId::Frost));
        QCOMPARE(m_store->effectiveStyleId(u"any"_s), MindReadingStyleId::Frost);
        QTRY_VERIFY(b->selected());
        hover(b, false);
        QCOMPARE(m_store->previewStyleId(), std::nullopt);
        // Closing the gallery without a choice ends any preview.
        hover(a, true);
        gallery.hide();
        QCOMPARE(m_store->previewStyleId(), std::nullopt);
        QCOMPARE(m_store->styleId(), MindReadingStyleId::Default);
    }

    void aChosenTileBecomesTheStyle_data()
    {
        QTest::addColumn<bool>("notebookScope");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("global scope") << false << QStringList();
        QTest::newRow("notebook scope") << true << QStringList {u"nb-7 linen"_s};
    }
    void aChosenTileBecomesTheStyle()
    {
        QFETCH(bool, notebookScope);
        QFETCH(QStringList, recorded);
        QStringList calls;
        MindStyleFavorites hooks;
        hooks.notebookScope = [notebookScope] { return notebookScope; };
        hooks.setNotebookStyle
            = [&calls](const QString &notebook, MindReadingStyleId id) { calls.append(notebook + u' ' + toRaw(id)); };
        MindStyleFavorites::install(hooks);
        m_store->setScopeNotebookId(u"nb-7"_s);
        // Opened from the inline pickers: no notebook of its own, so the scope's.
        MindReadingStylePicker picker(true, std::nullopt, *m_store);
        picker.show();
        picker.trigger()->click();
        QVERIFY(picker.galleryOpen());
        picker.gallery()->tile(MindReadingStyleId::Linen)->click();
        QCOMPARE(m_store->styleId(), MindReadingStyleId::Linen);
        QCOMPARE(calls, recorded);
        QTRY_VERIFY(!picker.galleryOpen());
        QCOMPARE(picker.shownStyleName(), MindReadingStyles::label(MindReadingStyleId::Linen));
    }

    void favouritesComeFirst()
    {
        MindEnvironmentGallery gallery(std::nullopt, *m_store);
        QCOMPARE(gallery.tiles().at(8)->id(), MindReadingStyleId::Ink);
        gallery.tile(MindReadingStyleId::Ink)->favoriteButton()->click();
        QTRY_COMPARE(gallery.tiles().first()->id(), MindReadingStyleId::Ink);
        QVERIFY(gallery.tiles().first()->isFavorite());
        gallery.tile(MindReadingStyleId::Ink)->favoriteButton()->click();
        QTRY_COMPARE(gallery.tiles().at(8)->id(), MindReadingStyleId::Ink);
        QCOMPARE(gallery.tiles().first()->id(), MindReadingStyleId::Default);
    }

    // Under `default` the picker's chip is the application palette's, also after it changes.
    void thePickerRedrawsWithANewPalette()
    {
        MindReadingStylePicker picker(false, std::nullopt, *m_store);
        auto *chip = picker.findChild<QLabel *>(u"mind-reading-style-chip"_s);
        const QString light = chip->styleSheet();
        QVERIFY(light.contains(MindTheme::css(AppearanceStore::shared().palette().insetFill)));
        AppearanceStore::shared().apply(UiTheme::Dark);
        QVERIFY(chip->styleSheet() != light);
        QVERIFY(chip->styleSheet().contains(MindTheme::css(AppearanceStore::shared().palette().insetFill)));
        m_store->setPreviewStyleId(MindReadingStyleId::Sage);
        QCOMPARE(picker.shownStyleName(), MindReadingStyles::label(MindReadingStyleId::Sage));
    }

    // Answers take the style's reading font; its text colour only where it reads on the bubble.
    void readingTextFollowsTheStyleAndStaysReadable()
    {
        QLabel label(u"An answer"_s);
        const QList<QColor> darkBubble {QColor(0x1c, 0x1c, 0x1e), QColor(0x2c, 0x2c, 0x2e)};
        new MindReadingTextModifier(&label, *m_store, [&darkBubble] { return darkBubble; });
        m_store->select(MindReadingStyleId::Paper);
        QCOMPARE(label.font().styleHint(), QFont::Serif);
        // Going through other styles and back gives the same size, not a larger one each time.
        const qreal paperSize = label.font().pointSizeF();
        m_store->select(MindReadingStyleId::Sepia);
        QVERIFY(label.font().pointSizeF() > paperSize);
        m_store->select(MindReadingStyleId::Frost);
        m_store->select(MindReadingStyleId::Paper);
        QCOMPARE(label.font().pointSizeF(), paperSize);
        const QColor paperText = MindReadingStyles::byId(MindReadingStyleId::Paper).text;
        QVERIFY(label.palette().color(QPalette::WindowText) != paperText);
        for (const QColor &surface : darkBubble)
            QVERIFY(MindColorContrast::contrastRatio(label.palette().color(QPalette::WindowText), surface) >= 4.5);
        m_store->setPreviewStyleId(MindReadingStyleId::Mono);
        QCOMPARE(label.font().styleHint(), QFont::Monospace);
        // Over the style's own surfaces its text colour stands as asked.
        MindReadingTextModifier::apply(&label, MindReadingStyles::byId(MindReadingStyleId::Ink),
            MindReadingStyles::byId(MindReadingStyleId::Ink).textSurfaces());
        QCOMPARE(label.palette().color(QPalette::WindowText), MindReadingStyles::byId(MindReadingStyleId::Ink).text);
    }

    void thePlusButtonShowsBelowFivePersonas()
    {
        MindPersonaStore store;
        MindPersonaPicker picker(store);
        QCOMPARE(picker.chips().size(), 3);
        store.upsert({QUuid::createUuid(), u"Four"_s, QString(), 0.4, u"sparkles"_s});
        QVERIFY(picker.addButton());
        store.upsert({QUuid::createUuid(), u"Five"_s, QString(), 0.4, u"sparkles"_s});
        QVERIFY(!picker.addButton());
        store.remove(store.activePersonaID());
        QVERIFY(picker.addButton());
    }

    void theEditorSavesAndDeletes()
    {
        MindPersonaStore store;
        MindPersonaPicker picker(store);
        picker.show();
        // A new persona: its name must hold more than spaces and tabs.
        picker.addButton()->click();
        MindPersonaEditorSheet *editor = picker.editor();
        QVERIFY(editor);
        QVERIFY(!editor->deleteButton());
        editor->nameField()->setText(u" \t "_s);
        QVERIFY(!editor->saveButton()->isEnabled());
        editor->nameField()->setText(u" Critic"_s);
        QVERIFY(editor->saveButton()->isEnabled());
        editor->promptField()->setPlainText(u"Find the weak points."_s);
        editor->temperatureSlider()->setValue(250);
        QCOMPARE(editor->temperatureValue()->text(), u"0.25"_s);
        editor->avatarButtons().at(5)->click();
        editor->saveButton()->click();
        QCOMPARE(store.personas().size(), 4);
        const MindPersona critic = store.personas().last();
        QCOMPARE(critic.name, u" Critic"_s); // saved untrimmed
        QCOMPARE(critic.temperature, 0.25);
        QCOMPARE(critic.avatar, u"brain.head.profile"_s);
        QCOMPARE(store.activePersonaID(), critic.id);
        QCOMPARE(picker.chips().last()->property("active").toBool(), true);

        // Editing the active one keeps it active and in place.
        picker.editButton()->click();
        QVERIFY(picker.editor()->deleteButton());
        picker.editor()->promptField()->setPlainText(u"Be fair."_s);
        picker.editor()->saveButton()->click();
        QCOMPARE(store.personas().at(3).systemPrompt, u"Be fair."_s);
        QCOMPARE(store.activePersonaID(), critic.id);

        // Cancel changes nothing; delete makes the first one active.
        picker.editButton()->click();
        picker.editor()->nameField()->setText(u"Gone"_s);
        picker.editor()->cancelButton()->click();
        QCOMPARE(store.activePersona().name, u" Critic"_s);
        picker.editButton()->click();
        picker.editor()->deleteButton()->click();
        QCOMPARE(store.personas().size(), 3);
        QCOMPARE(store.activePersonaID(), store.personas().first().id);
        QCOMPARE(picker.chips().first()->property("active").toBool(), true);
    }

    void aSinglePersonaCannotBeDeleted()
    {
        MindPersonaStore store;
        const QList<MindPersona> all = store.personas();
        store.remove(all.at(1).id);
        store.remove(all.at(2).id);
        MindPersonaPicker picker(store);
        picker.editButton()->click();
        QVERIFY(picker.editor());
        QVERIFY(!picker.editor()->deleteButton());
    }

    void theWindowTurnsDarkAndBack_data()
    {
        QTest::addColumn<bool>("explicitLight");
        QTest::newRow("following the application") << false;
        QTest::newRow("explicitly light") << true;
    }
    void theWindowTurnsDarkAndBack()
    {
        QFETCH(bool, explicitLight);
        QList<bool> decorated;
        MindWindowDarkAppearance::setDecorationHook([&decorated](QWindow *, bool dark) { decorated.append(dark); });
        QWidget window;
        QPalette light = window.palette();
        light.setColor(QPalette::Window, QColor(250, 250, 250));
        if (explicitLight)
            window.setPalette(light);
        auto *host = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dark = new MindWindowDarkAppearance(host);
        dark->setEnabled(true);
        // One turn later.
        QVERIFY(!MindWindowDarkAppearance::isDark(&window));
        QTRY_VERIFY(MindWindowDarkAppearance::isDark(&window));
        QCOMPARE(window.palette().color(QPalette::Window), MindTheme::lm3Page());
        QCOMPARE(host->palette().color(QPalette::Window), MindTheme::lm3Page());
        QCOMPARE(decorated, QList {true});

        dark->setEnabled(false);
        QTRY_VERIFY(!MindWindowDarkAppearance::isDark(&window));
        QCOMPARE(window.testAttribute(Qt::WA_SetPalette), explicitLight);
        QCOMPARE(window.palette().color(QPalette::Window),
            explicitLight ? QColor(250, 250, 250) : QApplication::palette().color(QPalette::Window));
        QCOMPARE(decorated, (QList {true, false}));

        // Off again with nothing kept and a light window: nothing happens.
        dark->setEnabled(false);
        QTest::qWait(0);
        QCOMPARE(decorated.size(), 2);
        // Going away while dark gives the window back.
        dark->setEnabled(true);
        QTRY_VERIFY(MindWindowDarkAppearance::isDark(&window));
        delete dark;
        QTRY_VERIFY(!MindWindowDarkAppearance::isDark(&window));
        MindWindowDarkAppearance::setDecorationHook({});
    }

    void anAlreadyDarkWindowIsLeftAlone()
    {
        QWidget window;
        window.setPalette(MindWindowDarkAppearance::darkPalette());
        window.setProperty(MindWindowDarkAppearance::kDarkProperty, true);
        window.show();
        MindWindowDarkAppearance dark(&window);
        dark.setEnabled(true);
        QTest::qWait(0);
        QVERIFY(!dark.holdsPrevious());
        // Disabled afterwards, the explicit dark palette goes.
        dark.setEnabled(false);
        QTRY_VERIFY(!MindWindowDarkAppearance::isDark(&window));
        QVERIFY(!window.testAttribute(Qt::WA_SetPalette));
    }

private:
    std::optional<test::TempHome> m_home;
    std::optional<UserDefaults> m_defaults;
    MindReadingStyleStore *m_store = nullptr;
};

MURMELA_TEST_MAIN(TestMindStyleViews)
#include "tst_mindstyleviews.moc"
