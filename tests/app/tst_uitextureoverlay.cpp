/*
 * Renders texture overlays into images and inspects the pixels. One test checks that a texture is
 * visible yet faint on white and vanishes when switched off; the other compares the overlay with a
 * plain texture layer pixel by pixel. Both paint on a canvas with a solid window colour, so a
 * pixel that differs from that colour comes from the texture.
 */
#include <QTest>

#include "app/shell/UiTextureOverlay.h"
#include "support/TestMain.h"

using namespace murmela;

class TestUiTextureOverlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texturesLoadAndDrawFaintly()
    {
        for (MindTextureId id : MindTextures::allCases)
            QVERIFY2(!MindTextureLayer::tile(id).isNull(), qPrintable(MindTextures::resourceName(id)));

        QWidget canvas;
        canvas.resize(120, 80);
        canvas.setAutoFillBackground(true);
        QPalette white = canvas.palette();
        white.setColor(QPalette::Window, Qt::white);
        canvas.setPalette(white);
        // The canvas owns the overlay as its child, and grabbing the canvas draws both.
        auto *overlay = new UiTextureOverlay(UiTexture::Paper, &canvas);
        overlay->resize(canvas.size());
        // The overlay covers the canvas, so without this attribute it would take the clicks meant
        // for the widgets below.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(qFuzzyCompare(overlay->drawnOpacity(), 0.0425));

        const QImage drawn = canvas.grab().toImage();
        int darker = 0;
        int darkest = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const int value = qGray(drawn.pixel(x, y));
                darker += value < 255;
                darkest = qMin(darkest, value);
            }
        QVERIFY(darker > 0);
        // Solid black at 0.0425 opacity over white gives about 244, so a limit of 225 leaves some
        // room and still catches a texture drawn too strongly.
        QVERIFY2(darkest > 225, qPrintable(QString::number(darkest)));

        overlay->setTexture(UiTexture::None);
        QCOMPARE(overlay->drawnOpacity(), 0.0);
        const QImage plain = canvas.grab().toImage();
        QCOMPARE(qGray(plain.pixel(30, 30)), 255);

        // A texture is set here, so the zero opacity has to come from the intensity.
        MindTextureLayer layer;
        layer.setTextureId(MindTextureId::LinenWeave);
        layer.setIntensity(0);
        QCOMPARE(layer.drawnOpacity(), 0.0);
    }

    // Over the shell's one-colour base the overlay copies a tile it blended once: the window looks
    // exactly as when the layer blends the texture over the whole of it.
    void theShellTextureDrawsAsTheLayerBlendsIt_data()
    {
        QTest::addColumn<UiTexture>("texture");
        QTest::addColumn<QColor>("base");
        QTest::newRow("subtle on the light window") << UiTexture::Subtle << QColor(0xef, 0xf0, 0xf1);
        QTest::newRow("paper on a warm page") << UiTexture::Paper << QColor(0xf6, 0xf1, 0xe7);
    }
    void theShellTextureDrawsAsTheLayerBlendsIt()
    {
        QFETCH(UiTexture, texture);
        QFETCH(QColor, base);
        QWidget canvas;
        canvas.resize(213, 171);
        canvas.setAutoFillBackground(true);
        QPalette palette = canvas.palette();
        palette.setColor(QPalette::Window, base);
        canvas.setPalette(palette);
        auto *overlay = new UiTextureOverlay(texture, &canvas);
        overlay->setGeometry(canvas.rect());
        const QImage copied = canvas.grab().toImage();
        // Read before the overlay is deleted, so that the layer gets the same texture and
        // strength.
        const std::optional<MindTextureId> id = overlay->textureId();
        const double intensity = overlay->intensity();
        // Removes the overlay from the canvas; otherwise the second grab would show both textures
        // on top of each other.
        delete overlay;
        auto *layer = new MindTextureLayer(&canvas);
        layer->setTextureId(id);
        layer->setIntensity(intensity);
        layer->setGeometry(canvas.rect());
        const QImage blended = canvas.grab().toImage();
        // Two blank images would also be equal, so this counts the pixels that differ from the
        // base and requires at least one.
        int textured = 0;
        for (int y = 0; y < blended.height(); ++y)
            for (int x = 0; x < blended.width(); ++x)
                textured += blended.pixel(x, y) != base.rgb();
        QVERIFY(textured > 0);
        QCOMPARE(copied, blended);
    }
};

MURMELA_TEST_MAIN(TestUiTextureOverlay)
#include "tst_uitextureoverlay.moc"
