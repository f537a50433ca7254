#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ScreenStyle.h"
#include "support/FakeSystemAppearance.h"
#include "support/TestMain.h"

using namespace murmela;

Q_DECLARE_METATYPE(murmela::ColorScheme)
Q_DECLARE_METATYPE(murmela::UiTheme)

namespace {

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

// A desktop whose scheme the test switches, and the theme of the application following it.
struct ThemedDesktop
{
    explicit ThemedDesktop(bool dark)
        : desktop(dark)
    {
        store.setSystemAppearance(&desktop);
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
    void windowsTakeTheDesktopScheme_data()
    {
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<UiTheme>("userTheme");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light desktop") << false << UiTheme::System << ColorScheme::Light;
        QTest::newRow("dark desktop") << true << UiTheme::System << ColorScheme::Dark;
        // The user's dark theme holds over a light desktop; light (the default) and the tinted
        // themes leave the windows to the desktop.
        QTest::newRow("dark theme, light desktop") << false << UiTheme::Dark << ColorScheme::Dark;
        QTest::newRow("light theme, dark desktop") << true << UiTheme::Light << ColorScheme::Dark;
        QTest::newRow("light theme, light desktop") << false << UiTheme::Light << ColorScheme::Light;
        QTest::newRow("paper theme, dark desktop") << true << UiTheme::Paper << ColorScheme::Dark;
    }

    void windowsTakeTheDesktopScheme()
    {
        QFETCH(bool, desktopDark);
        QFETCH(UiTheme, userTheme);
        QFETCH(ColorScheme, scheme);
        ThemedDesktop themed(desktopDark);
        themed.store.apply(userTheme);
        ApplicationTheme &theme = *themed.theme;
        QCOMPARE(theme.scheme(), scheme);

        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        QMessageBox dialog(QMessageBox::Information, QStringLiteral("title"), QStringLiteral("text"));
        dialog.show();
        for (const QWidget *widget : {&window, static_cast<QWidget *>(field), static_cast<QWidget *>(&dialog)}) {
            verifyReadable(widget->palette(), scheme);
            QCOMPARE(
                widget->palette().color(QPalette::Window), ApplicationTheme::palette(scheme).color(QPalette::Window));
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

    void tonedLabelsFollowAChangeOfTheScheme()
    {
        ThemedDesktop themed(false);
        test::FakeSystemAppearance &desktop = themed.desktop;
        QWidget window;
        QLabel *caption = ScreenStyle::label(&window, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
        caption->setText(QStringLiteral("caption"));
        window.show();
        const auto secondary = [](ColorScheme scheme) {
            QColor colour = ApplicationTheme::palette(scheme).color(QPalette::WindowText);
            colour.setAlphaF(0.62f);
            return colour;
        };
        QCOMPARE(caption->palette().color(QPalette::WindowText), secondary(ColorScheme::Light));
        desktop.setDark(true);
        QTRY_COMPARE(caption->palette().color(QPalette::WindowText), secondary(ColorScheme::Dark));
        desktop.setDark(false);
        QTRY_COMPARE(caption->palette().color(QPalette::WindowText), secondary(ColorScheme::Light));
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
