#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/appearance/AppearancePalette.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/appearance/ReadableInk.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/TextContrast.h"
#include "support/FakeSystemAppearance.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(murmela::ColorScheme)
Q_DECLARE_METATYPE(murmela::UiTheme)
Q_DECLARE_METATYPE(murmela::ScreenStyle::Tone)

namespace {

// Counts the events of one type its watched objects get.
class EventCounter final : public QObject
{
public:
    EventCounter(QEvent::Type type, int &count)
        : m_type(type)
        , m_count(count)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    int &m_count;
};

// Light text on a dark ground or dark text on a light one, for the roles a window draws with.
void verifyReadable(const QPalette &palette, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    for (const auto &[ground, ink] : {std::pair {QPalette::Window, QPalette::WindowText},
             std::pair {QPalette::Base, QPalette::Text}, std::pair {QPalette::Button, QPalette::ButtonText}}) {
        const double groundLightness = palette.color(ground).lightnessF();
        const double inkLightness = palette.color(ink).lightnessF();
        QVERIFY2(dark ? groundLightness < 0.3 : groundLightness > 0.85, qPrintable(QString::number(ground)));
        QVERIFY2(std::abs(groundLightness - inkLightness) > 0.45, qPrintable(QString::number(ink)));
    }
}

// A desktop whose scheme the test switches, and the theme of the application following it (the
// user chose the system theme).
struct ThemedDesktop
{
    explicit ThemedDesktop(bool dark)
        : desktop(dark)
    {
        store.setSystemAppearance(&desktop);
        store.apply(UiTheme::System);
        theme = std::make_unique<ApplicationTheme>(store);
    }

    test::FakeSystemAppearance desktop;
    AppearanceStore store;
    std::unique_ptr<ApplicationTheme> theme;
};

} // namespace

class TestApplicationTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every window takes the theme the user chose at once; the system theme follows the desktop.
    void windowsTakeTheChosenTheme_data()
    {
        QTest::addColumn<UiTheme>("chosen");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("system, light desktop") << UiTheme::System << false << ColorScheme::Light;
        QTest::newRow("system, dark desktop") << UiTheme::System << true << ColorScheme::Dark;
        QTest::newRow("light on a dark desktop") << UiTheme::Light << true << ColorScheme::Light;
        QTest::newRow("dark on a light desktop") << UiTheme::Dark << false << ColorScheme::Dark;
        QTest::newRow("medium on a dark desktop") << UiTheme::Medium << true << ColorScheme::Light;
        QTest::newRow("paper") << UiTheme::Paper << false << ColorScheme::Light;
    }

    void windowsTakeTheChosenTheme()
    {
        QFETCH(UiTheme, chosen);
        QFETCH(bool, desktopDark);
        QFETCH(ColorScheme, scheme);
        ThemedDesktop themed(!desktopDark);
        ApplicationTheme &theme = *themed.theme;
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();

        // A choice made while the windows are open, as the appearance cards make it.
        themed.desktop.setDark(desktopDark);
        themed.store.apply(chosen);
        QCOMPARE(theme.scheme(), scheme);
        const QPalette expected = ApplicationTheme::palette(AppearancePalette::resolve(chosen, desktopDark), scheme);
        QMessageBox dialog(QMessageBox::Information, QStringLiteral("title"), QStringLiteral("text"));
        dialog.show();
        for (const QWidget *widget : {&window, static_cast<QWidget *>(field), static_cast<QWidget *>(&dialog)}) {
            QTRY_COMPARE(widget->palette().color(QPalette::Window), expected.color(QPalette::Window));
            verifyReadable(widget->palette(), scheme);
        }
        QCOMPARE(QApplication::style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) % Grid::unit, 0);
        QCOMPARE(QApplication::style()->pixelMetric(QStyle::PM_LayoutLeftMargin) % Grid::unit, 0);
    }

    void openWindowsFollowAChangeOfTheScheme()
    {
        ThemedDesktop themed(false);
        test::FakeSystemAppearance &desktop = themed.desktop;
        ApplicationTheme &theme = *themed.theme;
        QSignalSpy applied(&theme, &ApplicationTheme::schemeApplied);
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        const QColor lightBase = field->palette().color(QPalette::Base);

        desktop.setDark(true);
        QCOMPARE(theme.scheme(), ColorScheme::Dark);
        // The toolkit hands the new palette to the widgets through the event loop.
        QTRY_COMPARE(
            field->palette().color(QPalette::Base), ApplicationTheme::palette(ColorScheme::Dark).color(QPalette::Base));
        verifyReadable(window.palette(), ColorScheme::Dark);
        verifyReadable(field->palette(), ColorScheme::Dark);
        // Once for the change, though the store announces it more than once.
        QTRY_COMPARE(applied.count(), 1);
        QCOMPARE(applied.at(0).at(0).value<ColorScheme>(), ColorScheme::Dark);

        desktop.setDark(false);
        QTRY_COMPARE(field->palette().color(QPalette::Base), lightBase);
        verifyReadable(window.palette(), ColorScheme::Light);
        QTRY_COMPARE(applied.count(), 2);
    }

    void styledWidgetsFollowAChangeOfTheSchemeToo()
    {
        ThemedDesktop themed(false);
        test::FakeSystemAppearance &desktop = themed.desktop;
        QWidget window;
        // A style sheet fixes the palette of its widget and the widgets inside it when they are
        // polished; the tinted box holds a plain field, and a styled field stands beside it.
        auto *box = new QWidget(&window);
        box->setObjectName(QStringLiteral("box"));
        box->setStyleSheet(QStringLiteral("#box { background-color: rgba(127, 127, 127, 30); border-radius: 8px; }"));
        auto *inside = new QLineEdit(box);
        auto *styled = new QLineEdit(&window);
        styled->setStyleSheet(QStringLiteral("QLineEdit { padding: 4px; background: rgba(128, 128, 128, 46); }"));
        window.show();
        const QColor darkText = ApplicationTheme::palette(ColorScheme::Dark).color(QPalette::Text);
        const QColor lightText = ApplicationTheme::palette(ColorScheme::Light).color(QPalette::Text);
        QCOMPARE(inside->palette().color(QPalette::Text), lightText);

        desktop.setDark(true);
        QTRY_COMPARE(inside->palette().color(QPalette::Text), darkText);
        QTRY_COMPARE(styled->palette().color(QPalette::Text), darkText);
        QCOMPARE(box->styleSheet().isEmpty(), false);

        // A window given a palette of its own hands it to its styled fields as well.
        desktop.setDark(false);
        QTRY_COMPARE(styled->palette().color(QPalette::Text), lightText);
        window.setPalette(ApplicationTheme::palette(ColorScheme::Dark));
        ApplicationTheme::refreshStyleSheets(&window);
        QCOMPARE(styled->palette().color(QPalette::Text), darkText);
    }

    // A window given a palette before it shows: the refresh polishes again only the styled
    // widgets that hold something already polished (a field whose size was asked for, in a
    // styled box); the others read the palette at their first polish, with nothing to undo.
    void aRefreshPolishesAgainOnlyWhatWasPolished_data()
    {
        QTest::addColumn<bool>("askedEarly");
        QTest::addColumn<bool>("polishedAgain");
        QTest::newRow("nothing polished yet") << false << false;
        QTest::newRow("a field inside polished early") << true << true;
    }

    void aRefreshPolishesAgainOnlyWhatWasPolished()
    {
        QFETCH(bool, askedEarly);
        QFETCH(bool, polishedAgain);
        ThemedDesktop themed(false);
        QWidget window;
        auto *box = new QWidget(&window);
        box->setObjectName(QStringLiteral("box"));
        box->setStyleSheet(QStringLiteral("#box { background-color: rgba(127, 127, 127, 30); }"));
        auto *field = new QLineEdit(box);
        field->setStyleSheet(QStringLiteral("QLineEdit { padding: 4px; background: rgba(128, 128, 128, 46); }"));
        if (askedEarly)
            field->sizeHint();
        int restyled = 0;
        EventCounter counter(QEvent::StyleChange, restyled);
        box->installEventFilter(&counter);
        field->installEventFilter(&counter);
        window.setPalette(ApplicationTheme::palette(ColorScheme::Dark));
        ApplicationTheme::refreshStyleSheets(&window);
        QCOMPARE(restyled > 0, polishedAgain);
    }

    void tonedLabelsFollowAChangeOfTheScheme()
    {
        ThemedDesktop themed(false);
        test::FakeSystemAppearance &desktop = themed.desktop;
        QWidget window;
        QLabel *caption = ScreenStyle::label(&window, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        caption->setText(QStringLiteral("caption"));
        window.show();
        // The secondary tone, made as readable as 4.5:1 needs over the window of the scheme.
        const auto secondary = [](ColorScheme scheme) {
            const QPalette palette = ApplicationTheme::palette(scheme);
            QColor colour = palette.color(QPalette::WindowText);
            colour.setAlphaF(0.62f);
            return ReadableInk::nearest({palette.color(QPalette::Window)}, colour, 4.5);
        };
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            const QColor tone = secondary(scheme);
            const QColor window = ApplicationTheme::palette(scheme).color(QPalette::Window);
            const auto over
                = [&](float ink, float ground) { return ink * tone.alphaF() + ground * (1 - tone.alphaF()); };
            const QColor shown = QColor::fromRgbF(over(tone.redF(), window.redF()),
                over(tone.greenF(), window.greenF()), over(tone.blueF(), window.blueF()));
            QVERIFY(MindColorContrast::contrastRatio(shown, window) >= 4.5);
        }
        QCOMPARE(caption->palette().color(QPalette::WindowText), secondary(ColorScheme::Light));
        desktop.setDark(true);
        QTRY_COMPARE(caption->palette().color(QPalette::WindowText), secondary(ColorScheme::Dark));
        desktop.setDark(false);
        QTRY_COMPARE(caption->palette().color(QPalette::WindowText), secondary(ColorScheme::Light));
    }

    // Muted texts (the placeholder role) read at 4.5:1 on the window, in fields and on buttons.
    void mutedTextReadsWhereverItStands()
    {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            const QPalette palette = ApplicationTheme::palette(scheme);
            for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::Button})
                QVERIFY2(
                    MindColorContrast::contrastRatio(palette.color(QPalette::PlaceholderText), palette.color(ground))
                        >= TextContrast::kMinimum,
                    qPrintable(QString::number(ground)));
        }
    }

    // A toned text on a banner of its own colour reads on the banner, not only on the window, in
    // either scheme; the red, orange and green tones stay red, orange and green.
    void tonedTextsReadOnTheGroundTheyStandOn_data()
    {
        QTest::addColumn<ScreenStyle::Tone>("tone");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            QTest::addRow("secondary, %s", scheme) << ScreenStyle::Tone::Secondary << dark;
            QTest::addRow("danger, %s", scheme) << ScreenStyle::Tone::Danger << dark;
            QTest::addRow("warning, %s", scheme) << ScreenStyle::Tone::Warning << dark;
            QTest::addRow("success, %s", scheme) << ScreenStyle::Tone::Success << dark;
        }
    }
    void tonedTextsReadOnTheGroundTheyStandOn()
    {
        QFETCH(ScreenStyle::Tone, tone);
        QFETCH(bool, dark);
        ThemedDesktop themed(dark);
        QWidget window;
        auto *banner = new QWidget(&window);
        banner->setObjectName(QStringLiteral("banner"));
        banner->setStyleSheet(QStringLiteral("QWidget#banner { background: rgba(255, 149, 0, 60); }"));
        auto *layout = new QVBoxLayout(banner);
        QLabel *label = ScreenStyle::label(banner, ScreenStyle::TextRole::Caption, tone);
        label->setText(QStringLiteral("The cloud holds other versions of these notes."));
        layout->addWidget(label);
        auto *button = new QPushButton(QStringLiteral("Delete"), &window);
        ScreenStyle::applyTone(button, tone);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(banner);
        column->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.palette().color(QPalette::Window).lightness() < 128, dark);
        for (QWidget *text : {static_cast<QWidget *>(label), static_cast<QWidget *>(button)}) {
            const QColor ink = TextContrast::inkOf(*text).value_or(QColor());
            const double reading = MindColorContrast::contrastRatio(ink, TextContrast::groundOf(*text));
            QVERIFY2(reading >= TextContrast::kMinimum,
                qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                               .arg(QLatin1String(text->metaObject()->className()), ink.name(),
                                   TextContrast::groundOf(*text).name())
                               .arg(reading)));
            if (tone != ScreenStyle::Tone::Secondary)
                QCOMPARE(ink.toHsl().hslHue() / 30, ScreenStyle::toneColor(text, tone).toHsl().hslHue() / 30);
        }
    }

    // A tall scroll bar is drawn in bands, which keep the painter's thread pool out: it shows what
    // the style draws in one go (a row at a time, each row's paint too short for a band), whole
    // and where only a part of it is painted.
    void aTallScrollBarShowsWhatOneGoDraws_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("dark");
        QTest::newRow("at the top") << 1.0 << 0 << false << false;
        QTest::newRow("in the middle, dark") << 1.0 << 4321 << false << true;
        QTest::newRow("at the end, held") << 1.0 << 10000 << true << false;
        QTest::newRow("ratio 2, in the middle") << 2.0 << 5000 << false << false;
        QTest::newRow("ratio 2, held, dark") << 2.0 << 777 << true << true;
    }

    void aTallScrollBarShowsWhatOneGoDraws()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, value);
        QFETCH(bool, down);
        QFETCH(bool, dark);
        ThemedDesktop themed(dark);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 10000);
        bar.setPageStep(600);
        bar.resize(bar.sizeHint().width(), 700);
        bar.setValue(value);
        bar.setSliderDown(down);
        const auto blank = [&bar, ratio] {
            QImage image(bar.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        QImage whole = blank();
        bar.render(&whole);
        QImage rowByRow = blank();
        for (int y = 0; y < bar.height(); ++y)
            bar.render(&rowByRow, QPoint(0, y), QRegion(0, y, bar.width(), 1));
        QCOMPARE(whole, rowByRow);
        // A part that starts and ends inside a band, over a paint of the whole.
        QImage part = whole;
        const QRect strip(0, 101, bar.width(), 333);
        {
            QPainter clear(&part);
            clear.setCompositionMode(QPainter::CompositionMode_Clear);
            clear.fillRect(strip, Qt::transparent);
        }
        QVERIFY(part != whole);
        bar.render(&part, strip.topLeft(), QRegion(strip));
        QCOMPARE(part, whole);
    }

    void theAccentIsTheDesktopsWhenItHasOne()
    {
        ThemedDesktop themed(true);
        test::FakeSystemAppearance &desktop = themed.desktop;
        ApplicationTheme &theme = *themed.theme;
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), ApplicationTheme::defaultAccent());
        desktop.setAccent(DesktopColor {0.9, 0.3, 0.1});
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgbF(0.9f, 0.3f, 0.1f));
        QCOMPARE(theme.scheme(), ColorScheme::Dark);
        desktop.setAccent(std::nullopt);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), ApplicationTheme::defaultAccent());
    }
};

MURMELA_TEST_MAIN(TestApplicationTheme)
#include "tst_applicationtheme.moc"
