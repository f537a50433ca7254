/*
 * Runs AppShellView as a real widget and checks its texture and base colour, its content fade, and
 * the dark palette it lends a host window. Input reaches the shell through process-wide
 * singletons: a fake desktop mode feeds the AppearanceStore, the ApplicationTheme is built over
 * that store, and the NavigationOrchestrator holds the active section. That state outlives a
 * single test, so a test that depends on a theme, a mode or an active section sets it before
 * building its shell. Values due at once are compared directly, while those that may need the
 * event loop go through QTRY_COMPARE.
 */
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "app/shell/AppShellView.h"
#include "app/shell/TopNavBar.h"
#include "foundation/appearance/AppearancePalette.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/TextContrast.h"
#include "app/shell/UiTextureOverlay.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AppShellView;
using murmela::NavigationSection;
using murmela::UiTexture;
using murmela::UiTheme;

class TestAppShellView : public QObject
{
    Q_OBJECT

private:
    murmela::test::TempHome m_home;
    // The shared store is given this object's address, so cleanupTestCase() takes it back out
    // before the fixture is destroyed.
    murmela::test::FakeSystemAppearance m_system;
    std::unique_ptr<murmela::ApplicationTheme> m_theme;

    // Expected colours come from the theme's own palette, so a change of palette values needs no
    // edit here.
    static QColor windowColour(murmela::ColorScheme scheme)
    {
        return murmela::ApplicationTheme::palette(scheme).color(QPalette::Window);
    }

    static AppShellView::ContentBuilder label()
    {
        return [] { return new QLabel(QStringLiteral("content")); };
    }

private Q_SLOTS:
    void initTestCase()
    {
        murmela::AppearanceStore::shared().setSystemAppearance(&m_system);
        // Built after the fake is installed, so the theme starts from the fake desktop mode and
        // not from that of the machine running the test.
        m_theme = std::make_unique<murmela::ApplicationTheme>(murmela::AppearanceStore::shared());
    }
    void cleanupTestCase()
    {
        // Teardown reverses the setup: the theme goes while the store still has its appearance
        // source.
        m_theme.reset();
        murmela::AppearanceStore::shared().setSystemAppearance(nullptr);
    }

    void baseAndTexture_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::addColumn<UiTheme>("theme");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<UiTexture>("texture");
        // The Paper theme gives no texture here but UiTexture::Paper in the Insights row below, so
        // the section counts as well as the theme.
        QTest::newRow("mind, paper theme") << NavigationSection::Mind << UiTheme::Paper << false << UiTexture::None;
        QTest::newRow("dark theme") << NavigationSection::Notes << UiTheme::Dark << false << UiTexture::None;
        QTest::newRow("system theme, dark desktop")
            << NavigationSection::Main << UiTheme::System << true << UiTexture::None;
        QTest::newRow("system theme, light desktop")
            << NavigationSection::Main << UiTheme::System << false << UiTexture::Subtle;
        QTest::newRow("paper theme") << NavigationSection::Insights << UiTheme::Paper << false << UiTexture::Paper;
        QTest::newRow("light theme") << NavigationSection::Settings << UiTheme::Light << false << UiTexture::Subtle;
    }

    void baseAndTexture()
    {
        QFETCH(NavigationSection, section);
        QFETCH(UiTheme, theme);
        QFETCH(bool, systemDark);
        QFETCH(UiTexture, texture);
        // Starts from the opposite mode so that the later setDark() is a real change. In the
        // "system theme, dark desktop" row the shell is built on a light desktop and must end with
        // no texture after the switch.
        m_system.setDark(!systemDark);
        murmela::AppearanceStore::shared().apply(theme);
        AppShellView shell(section, label());
        // A change of the desktop's mode reaches an open shell at once.
        m_system.setDark(systemDark);
        QCOMPARE(shell.dashboardTexture(), texture);
        QCOMPARE(shell.textureOverlay()->texture(), texture);
        QCOMPARE(shell.textureOverlay()->isVisibleTo(&shell), texture != UiTexture::None);
        // The Mind views draw on dark colours; every other base is the window of the chosen theme
        // (the system theme's in the desktop's scheme).
        const bool dark = theme == UiTheme::Dark || (theme == UiTheme::System && systemDark);
        const QColor base = section == NavigationSection::Mind
            ? windowColour(murmela::ColorScheme::Dark)
            : murmela::ApplicationTheme::palette(murmela::AppearancePalette::resolve(theme, systemDark),
                dark ? murmela::ColorScheme::Dark : murmela::ColorScheme::Light)
                  .color(QPalette::Window);
        QTRY_COMPARE(shell.baseColour(), base);
    }

    void appearingMakesTheSectionActiveAndFadesTheContentIn()
    {
        // A section other than the shell's own, so that finding Meetings after show() proves that
        // showing the shell wrote it.
        murmela::NavigationOrchestrator::shared().setActiveSection(NavigationSection::Main);
        AppShellView shell(NavigationSection::Meetings, label());
        shell.setReduceMotion(false);
        QVERIFY(!shell.contentVisible());
        QCOMPARE(shell.contentOpacity(), 0.0);
        shell.show();
        QCOMPARE(murmela::NavigationOrchestrator::shared().activeSection(), NavigationSection::Meetings);
        QVERIFY(shell.contentVisible());
        QCOMPARE(shell.navBar()->isVisible(), true);
        QTRY_COMPARE(shell.contentOpacity(), 1.0);

        // A change of section within the window hides the content at once and fades it again,
        // without writing the active section.
        shell.setSection(NavigationSection::Insights);
        // Has to come before anything runs the event loop, since the fade could then have
        // finished.
        QVERIFY(shell.contentOpacity() < 1.0);
        QCOMPARE(murmela::NavigationOrchestrator::shared().activeSection(), NavigationSection::Meetings);
        QCOMPARE(shell.navBar()->activeSection(), NavigationSection::Insights);
        QTRY_COMPARE(shell.contentOpacity(), 1.0);
    }

    void reducedMotionShowsTheContentAtOnce()
    {
        AppShellView shell(NavigationSection::Notes, label());
        shell.setReduceMotion(true);
        shell.show();
        // No events are processed between the calls, so an opacity of 1.0 here can't be the end of
        // a quick fade. The same holds after setSection().
        QCOMPARE(shell.contentOpacity(), 1.0);
        shell.setSection(NavigationSection::Voice);
        QCOMPARE(shell.contentOpacity(), 1.0);
    }

    void theMindWindowIsDarkWhileItsShellIsThere_data()
    {
        QTest::addColumn<bool>("systemDark");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }

    void theMindWindowIsDarkWhileItsShellIsThere()
    {
        QFETCH(bool, systemDark);
        m_system.setDark(systemDark);
        murmela::AppearanceStore::shared().apply(UiTheme::System);
        QWidget window;
        // Taken before the shell exists, as the reference for the restored palette at the end.
        const QColor before = window.palette().color(QPalette::Window);
        auto *shell = new AppShellView(NavigationSection::Mind, label(), &window);
        window.show();
        QCOMPARE(window.palette().color(QPalette::Window), windowColour(murmela::ColorScheme::Dark));
        QVERIFY(shell->navBar()->mindBrand());
        // Also the bar's tabs and its brand, polished before the window turned dark.
        const QColor darkText
            = murmela::ApplicationTheme::palette(murmela::ColorScheme::Dark).color(QPalette::WindowText);
        for (const QWidget *part : shell->navBar()->findChildren<QWidget *>()) {
            // Both casts give null for other widgets, so plain containers in the bar are passed
            // over.
            const bool text = qobject_cast<const murmela::TopNavTab *>(part) || qobject_cast<const QLabel *>(part);
            if (text && part->objectName() != QLatin1String("mind-topnav-badge")) // yellow of its own
                QVERIFY2(part->palette().color(QPalette::WindowText) == darkText, qPrintable(part->objectName()));
        }
        // The BETA badge reads on the dark bar whatever the desktop's scheme.
        const auto *badge = shell->navBar()->findChild<QLabel *>(QStringLiteral("mind-topnav-badge"));
        // The lookup depends on the same object name that the loop above skips; renaming the badge
        // fails here, before the pointer is used.
        QVERIFY(badge);
        // Delivers pending events first, so that the contrast is measured on a badge that has
        // caught up with the dark window.
        QApplication::processEvents();
        for (const murmela::TextContrast::Finding &finding : murmela::TextContrast::below(*badge))
            QFAIL(qPrintable(murmela::TextContrast::describe(finding)));
        // Over what is drawn beneath it: the bar's own fill.
        const QColor bar = shell->navBar()->palette().color(QPalette::Window);
        const std::optional<QColor> ink = murmela::TextContrast::inkOf(*badge);
        // An empty optional ends the test here, so the dereferences below always have a colour.
        QVERIFY(ink);
        QVERIFY2(murmela::MindColorContrast::contrastRatio(*ink, bar) >= murmela::TextContrast::kMinimum,
            qPrintable(ink->name() + QStringLiteral(" on ") + bar.name()));
        // Deleted by hand while the window lives on, because the restored palette can only be read
        // from a living window. Deleting a child also removes it from its parent, so the window
        // won't delete it again.
        delete shell;
        QCOMPARE(window.palette().color(QPalette::Window), before);
    }
};

MURMELA_TEST_MAIN(TestAppShellView)
#include "tst_appshellview.moc"
