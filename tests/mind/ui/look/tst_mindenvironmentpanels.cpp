/*
 * Exercises the environment panel's controls, the preferences store behind them and the layers
 * that draw the result. Most tests build a store and a control on it, change one side and check
 * the other, so both directions are covered: widget to store and store to widget. Picture import
 * is followed from the chosen file to the stored copy and the pending cloud action. One test opens
 * a whole window to check that the panel opens from the library and that focus mode reaches the
 * layout. The last ones check placement and drawing numbers directly.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "base/Paths.h"
#include "mind/ui/style/MindTextureLayer.h"
#include "mind/appearance/MindEnvironmentBackground.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/look/MindEnvironmentBackgroundImageLayer.h"
#include "mind/ui/look/MindEnvironmentCustomizeControls.h"
#include "mind/ui/look/MindEnvironmentPanel.h"
#include "mind/ui/look/MindEnvironmentRulesControls.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using Row = MindEnvironmentCustomizeControls::ColorRow;

namespace {

// Writes to the same path on each call, so a later picture replaces the earlier one, whatever was
// done to that file in between.
QString writePicture(QSize size)
{
    QDir().mkpath(Paths::cacheDir());
    const QString path = Paths::cacheDir() + u"/picked.png"_s;
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 90, 40));
    image.save(path, "PNG");
    return path;
}

// True when nothing between the widget and its window hides it, even if the window itself isn't
// shown. This separates a row hidden by the controls from a window that isn't up.
bool shown(QWidget *widget)
{
    return widget->isVisibleTo(widget->window());
}

} // namespace

class TestMindEnvironmentPanels : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;

private Q_SLOTS:
    // A new home for each test and row: several tests expect default values, such as 82% panel
    // opacity, which settings kept from an earlier test would upset.
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void rulesRows_data()
    {
        QTest::addColumn<bool>("automation");
        QTest::addColumn<bool>("followSystem");
        QTest::addColumn<bool>("pickers");
        QTest::addColumn<bool>("hours");
        // Following the system is on here but must have no effect: with automation off, its switch
        // is hidden along with the pickers and hours.
        QTest::newRow("automation off") << false << true << false << false;
        QTest::newRow("following the system") << true << true << true << false;
        // The hours show only when automation is on and the system isn't followed.
        QTest::newRow("by the hour") << true << false << true << true;
    }

    // Rows 7 to 11 follow the switches at once; scope, focus, presentation and automation stay.
    void rulesRows()
    {
        QFETCH(bool, automation);
        QFETCH(bool, followSystem);
        QFETCH(bool, pickers);
        QFETCH(bool, hours);
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentRulesControls rules(prefs);
        rules.show();
        // Set on the store after the controls are shown, so the rows must react to store changes
        // and not just to their own switches.
        prefs.setAutomationEnabled(automation);
        prefs.setAutomationFollowSystem(followSystem);
        for (QWidget *always : QList<QWidget *> {
                 rules.scopePicker(), rules.focusSwitch(), rules.presentationSwitch(), rules.automationSwitch()})
            QVERIFY(shown(always));
        QCOMPARE(shown(rules.followSystemSwitch()), automation);
        QCOMPARE(shown(rules.dayStylePicker()), pickers);
        QCOMPARE(shown(rules.nightStylePicker()), pickers);
        QCOMPARE(shown(rules.darkFromHourStepper()), hours);
        QCOMPARE(shown(rules.lightFromHourStepper()), hours);
        QCOMPARE(rules.dayStylePicker()->count(), 14);
        // The default night style; the item's data holds the style id, separate from the text the
        // user sees.
        QCOMPARE(rules.nightStylePicker()->currentData().toString(), u"navy"_s);
    }

    void hourSteppers()
    {
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentRulesControls rules(prefs);
        // Hours are written without a leading zero, so seven is "7:00".
        QCOMPARE(rules.darkFromHourStepper()->text(), u"20:00"_s);
        QCOMPARE(rules.lightFromHourStepper()->text(), u"7:00"_s);
        rules.darkFromHourStepper()->setValue(23);
        // The stepper stops at 23 and doesn't wrap round to 0; the lower end below stops at 0 in
        // the same way.
        rules.darkFromHourStepper()->stepUp();
        QCOMPARE(prefs.remotePrefs().automation.darkFromHour, 23);
        rules.lightFromHourStepper()->setValue(0);
        rules.lightFromHourStepper()->stepDown();
        QCOMPARE(prefs.remotePrefs().automation.lightFromHour, 0);
        QCOMPARE(rules.lightFromHourStepper()->text(), u"0:00"_s);
    }

    void scopeHintAndModes()
    {
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentRulesControls rules(prefs);
        rules.show();
        QVERIFY(!shown(rules.scopeHint()));
        rules.scopePicker()->setCurrentIndex(1);
        // setCurrentIndex() doesn't emit activated(), which Qt sends only for a choice by the
        // user, so the test sends it by hand.
        Q_EMIT rules.scopePicker()->activated(1);
        QCOMPARE(prefs.remotePrefs().scope, MindEnvironmentScope::notebook);
        QVERIFY(shown(rules.scopeHint()));
        // The hint is shown only while the scope is the notebook and no notebook is known; giving
        // an id removes it.
        rules.setNotebookId(u"nb"_s);
        QVERIFY(!shown(rules.scopeHint()));

        rules.presentationSwitch()->click();
        QVERIFY(rules.presentationSwitch()->isChecked());
        // Focus and presentation exclude each other: turning one on clears the other, in the
        // switch and in the store.
        rules.focusSwitch()->click();
        QVERIFY(rules.focusSwitch()->isChecked());
        QVERIFY(!rules.presentationSwitch()->isChecked());
        QVERIFY(!prefs.remotePrefs().presentationMode);
    }

    void colourRows()
    {
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentCustomizeControls controls(prefs);
        controls.show();
        controls.setStyleColorsProvider([] {
            return MindEnvironmentCustomizeControls::StyleColors {
                QColor(0xf5, 0xee, 0xdc), QColor(0x88, 0x44, 0x22), QColor(0x22, 0x22, 0x22)};
        });
        // Without an override, a row shows the colour that the provider gives for the current
        // style.
        QCOMPARE(controls.shownColor(Row::canvas), QColor(0xf5, 0xee, 0xdc));
        QVERIFY(!shown(controls.resetColorsButton()));
        // Stands in for the colour dialog. Half of 255 is 127.5, which becomes 0x80, and the alpha
        // of 0.3 is dropped, so #0080FF is stored.
        controls.setColorChooser([](QWidget *, const QColor &) { return QColor::fromRgbF(0, 0.5, 1, 0.3f); });
        controls.colorWell(Row::accent)->click();
        QCOMPARE(prefs.overrideAccentHex(), u"#0080FF"_s);
        QCOMPARE(controls.shownColor(Row::accent), QColor(0x00, 0x80, 0xff));
        QVERIFY(shown(controls.resetColorsButton()));
        controls.resetColorsButton()->click();
        // Resetting removes the override instead of storing the style's colour, so the row falls
        // back to the provider's accent.
        QVERIFY(!prefs.overrideAccentHex());
        QCOMPARE(controls.shownColor(Row::accent), QColor(0x88, 0x44, 0x22));
        QVERIFY(!shown(controls.resetColorsButton()));
    }

    // The sliders move without steps; a position is rounded half away from zero.
    void sliderRounding_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("stored");
        // Positions are hundredths of a unit: 1250 is 12.5, which rounds up to 13, while 1249 is
        // 12.49 and gives 12.
        QTest::newRow("12.5") << 1250 << 13;
        QTest::newRow("12.49") << 1249 << 12;
        QTest::newRow("12.51") << 1251 << 13;
    }

    void sliderRounding()
    {
        QFETCH(int, position);
        QFETCH(int, stored);
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentCustomizeControls controls(prefs);
        controls.glassBlurSlider()->setValue(position);
        QCOMPARE(prefs.glassBlur(), stored);
        // The readout shows the stored whole number, not the finer slider position.
        QCOMPARE(controls.readout(controls.glassBlurSlider()), QString::number(stored) + u"px"_s);
        QCOMPARE(MindEnvironmentCustomizeControls::sliderValue(12.5), 13);
        QCOMPARE(MindEnvironmentCustomizeControls::sliderValue(12.49), 12);
    }

    void sliderRangesAndPickers()
    {
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentCustomizeControls controls(prefs);
        QCOMPARE(controls.readout(controls.panelOpacitySlider()), u"82%"_s);
        QSlider *opacity = controls.panelOpacitySlider();
        opacity->setValue(opacity->minimum());
        QCOMPARE(prefs.panelOpacityPercent(), 45);
        QCOMPARE(controls.readout(opacity), u"45%"_s);
        // Slider limits are in hundredths too, so 8500 to 13500 stands for 85 to 135 percent.
        QCOMPARE(controls.textScaleSlider()->minimum() / 100, 85);
        QCOMPARE(controls.textScaleSlider()->maximum() / 100, 135);
        // The pickers' button ids are the stored values: id 1 sets intensity 1, and the font and
        // density ids are their enum values.
        controls.effectsPicker()->button(1)->click();
        QCOMPARE(prefs.effectIntensity(), 1);
        controls.fontPicker()->button(int(MindEnvironmentFontChoice::mono))->click();
        QCOMPARE(prefs.font(), MindEnvironmentFontChoice::mono);
        // The other direction: a change made on the store must move the checked button.
        prefs.setDensity(MindEnvironmentDensityChoice::compact);
        QVERIFY(controls.densityPicker()->button(int(MindEnvironmentDensityChoice::compact))->isChecked());
    }

    void theTextFont()
    {
        MindEnvironmentPreferencesStore prefs;
        prefs.setTextScalePercent(120);
        prefs.setFont(MindEnvironmentFontChoice::mono);
        const QFont font = prefs.mindFont(14, QFont::Normal);
        // 14 points at 120 percent make 16.8, so the size must stay fractional and not be rounded
        // to whole points.
        QCOMPARE(font.pointSizeF(), 16.8);
        QCOMPARE(font.styleHint(), QFont::Monospace);
        // QFontInfo describes the font the system really matched, so this needs a fixed-pitch font
        // on the machine running the test.
        QVERIFY(QFontInfo(font).fixedPitch());
        prefs.setFont(MindEnvironmentFontChoice::serif);
        QCOMPARE(prefs.mindFont(14, QFont::DemiBold).styleHint(), QFont::Serif);
        QCOMPARE(prefs.mindFont(14, QFont::DemiBold).weight(), QFont::DemiBold);
    }

    // A refused picture shows its error and keeps the section as it was; a good one clears the
    // error and brings the section; removing hides it and keeps its settings.
    void importAndRemove()
    {
        MindEnvironmentPreferencesStore prefs;
        MindEnvironmentCustomizeControls controls(prefs);
        controls.show();
        QVERIFY(!controls.imageSectionShown());
        const QString big = writePicture(QSize(8, 8));
        {
            // Pads the file to 20,000,000 bytes. The picture stays 8 by 8, so only the file size
            // can cause the refusal. The block closes the file before the import reads it.
            QFile file(big);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(20 * 1000 * 1000));
        }
        bool finished = false;
        // The import ends later and reports through the callback, which holds a reference to the
        // local flag, so the test must wait before going on.
        controls.importImage(big, [&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(controls.imageError(), u"Image must be 12 MB or smaller"_s);
        QVERIFY(shown(controls.imageErrorLabel()));
        QVERIFY(!controls.imageSectionShown());
        const QColor red = controls.imageErrorLabel()->palette().color(QPalette::WindowText).toHsl();
        // Red lies at both ends of the hue circle, so hues on either side of zero pass. Grey has
        // hue -1 and would pass as well, which is why the saturation is checked next.
        QVERIFY(red.hslHue() < 15 || red.hslHue() > 345);
        QVERIFY(red.hslSaturation() > 100);

        finished = false;
        prefs.setImageBlur(6);
        controls.importImage(writePicture(QSize(3000, 1000)), [&] { finished = true; });
        // Checked before events run again: no second picture can be chosen while one is being
        // imported.
        QVERIFY(!controls.chooseImageButton()->isEnabled());
        QTRY_VERIFY(finished);
        QVERIFY(controls.imageError().isEmpty());
        QVERIFY(!shown(controls.imageErrorLabel()));
        QVERIFY(controls.imageSectionShown());
        // Scaled down to a longest side of 1920 with its shape kept: 3000 by 1000 times 0.64 is
        // 1920 by 640.
        QCOMPARE(QImageReader(MindEnvironmentLocalImage::storagePath()).size(), QSize(1920, 640));
        QCOMPARE(MindEnvironmentCloudBackground::pending(), MindEnvironmentCloudBackground::Pending::upload);

        controls.removeImageButton()->click();
        QVERIFY(!controls.imageSectionShown());
        QVERIFY(!MindEnvironmentLocalImage::exists());
        // The blur set before the import survives removal, so a later picture would start with it.
        QCOMPARE(prefs.imageBlur(), 6);
        // The removal replaces the upload that was still pending.
        QCOMPARE(MindEnvironmentCloudBackground::pending(), MindEnvironmentCloudBackground::Pending::remove);
    }

    void pickersSlotAndTheWindow()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1100, 720);
        view.show();
        auto *look = view.findChild<QPushButton *>(u"mind-library-look"_s);
        // The null check comes first, so a missing button fails the test instead of crashing it.
        QVERIFY(look && shown(look));
        look->click();
        MindEnvironmentPanel *panel = view.environmentPanel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->customizeControls() && panel->rulesControls());
        auto *grid = new QLabel(u"grid"_s);
        panel->setStylePickers(grid);
        QCOMPARE(panel->stylePickers(), grid);
        panel->setStylePickers(new QLabel(u"other"_s));
        QVERIFY(panel->findChildren<QLabel *>().size() > 0);
        panel->close();

        // Focus mode chosen in the rules reaches the workspace's layout.
        MindEnvironmentPreferencesStore::shared().setFocusMode(true);
        // The window follows the shared store, not a local one as in the other tests, and takes
        // the change over at once, without a wait.
        QVERIFY(view.router()->state().focusMode);
        MindEnvironmentPreferencesStore::shared().setFocusMode(false);
        QVERIFY(!view.router()->state().focusMode);
    }

    void pictureAnchors_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QRectF>("placed");
        // A 200x100 picture in a 100x100 frame is 200 wide after filling; a 100x200 one is 200 high.
        QTest::newRow("centre crops evenly") << QPointF(0.5, 0.5) << QRectF(-50, 0, 200, 100);
        // Not a plain share of the spare width: 0.2 of 100 would give -20, but the picture must
        // sit flush with the left edge. In the same way 0.8 gives the full -100.
        QTest::newRow("left") << QPointF(0.2, 0.5) << QRectF(0, 0, 200, 100);
        QTest::newRow("right") << QPointF(0.8, 0.5) << QRectF(-100, 0, 200, 100);
    }

    void pictureAnchors()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QRectF, placed);
        QCOMPARE(MindEnvironmentBackgroundImageLayer::placement(QSizeF(200, 100), QSizeF(100, 100), anchor), placed);
        // For a tall picture the spare length is vertical, so the anchor's y decides and 0.2 puts
        // the top at 0.
        QCOMPARE(MindEnvironmentBackgroundImageLayer::placement(QSizeF(100, 200), QSizeF(100, 100), QPointF(0.5, 0.2)),
            QRectF(0, 0, 100, 200));
    }

    void aMissingPictureDrawsOnlyTheVeil()
    {
        MindEnvironmentBackgroundImageLayer layer;
        layer.resize(40, 40);
        layer.setImagePath(Paths::cacheDir() + u"/none.jpg"_s);
        layer.setDim(0.5);
        QVERIFY(!layer.hasImage());
        QImage drawn(40, 40, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        // Without DrawWindowBackground the widget doesn't paint its own background, so the white
        // fill stays under the veil.
        layer.render(&drawn, {}, {}, QWidget::DrawChildren);
        // Half a black veil over white gives about 127; one step either way allows for rounding.
        QVERIFY(qAbs(qGray(drawn.pixel(20, 20)) - 127) <= 1);
    }

    void theTextureLayer()
    {
        MindTextureLayer layer;
        layer.setTextureId(MindTextureId::NoiseFine);
        layer.setIntensity(0.65);
        // Intensity is scaled down a lot for this texture: 0.65 times 0.035 is 0.02275. Scaling
        // and rounding to 2275 avoids comparing floating-point values.
        QCOMPARE(qRound(layer.drawnOpacity() * 100000), 2275);
        QCOMPARE(layer.blendMode(), QPainter::CompositionMode_Multiply);
        layer.setDarkCanvas(true);
        // Multiplying can only darken and would hardly show on a dark canvas, so the mode changes
        // with the canvas.
        QCOMPARE(layer.blendMode(), QPainter::CompositionMode_SoftLight);
        layer.setIntensity(-1);
        // A negative intensity counts as zero and doesn't give a negative opacity.
        QCOMPARE(layer.drawnOpacity(), 0.0);
    }
};

MURMELA_TEST_MAIN(TestMindEnvironmentPanels)
#include "tst_mindenvironmentpanels.moc"
