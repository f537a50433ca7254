/*
 * Checks a refused navigation and the icons-only switch through real widgets. A coordinator in the
 * registry refuses to let its section go, the orchestrator passes the refusal to the alerts
 * object, and the tests read the message box that results. The language store is shared by the
 * whole process, so it is set before the tests and cleared after them, and a test that swaps it
 * has to put it back.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "base/UserDefaults.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/ui/MessageBoxNavigationAlerts.h"
#include "foundation/ui/NavigationShellSettingsSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

class RecordingGuard final : public SectionSaveCoordinator
{
public:
    // Registered for Meetings, so it is asked when that section is about to be left.
    RecordingGuard()
        : SectionSaveCoordinator(NavigationSection::Meetings)
    {
    }
    NavigationPrepareResult prepareForNavigation() override
    {
        return NavigationPrepareResult::blocked(NavigationBlockReason::RecordingInProgress);
    }
};

} // namespace

class TestNavigationWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without tables every text reads as its key, which is what the checks below compare.
    void initTestCase() { AppLanguageStore::setShared(&m_keysOnly); }
    // The shared pointer refers to a member of this object, so it is cleared before that member is
    // destroyed.
    void cleanupTestCase() { AppLanguageStore::setShared(nullptr); }
    void blockedNavigationShowsTheRecordingAlert()
    {
        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        MessageBoxNavigationAlerts alerts;
        orchestrator.setAlerts(&alerts);
        RecordingGuard guard;
        registry.registerCoordinator(&guard);
        // Gives navigate() a section to leave; the guard answers for this one.
        orchestrator.setActiveSection(NavigationSection::Meetings);

        orchestrator.navigate(NavigationSection::Notes);

        QCOMPARE(orchestrator.activeSection(), NavigationSection::Meetings);
        // Guarded pointer, because the box is expected to be deleted once it is dismissed and the
        // last check watches it turn null.
        QPointer<QMessageBox> box = alerts.currentBox();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->text(), u"nav.unsaved.recordingTitle"_s);
        QCOMPARE(box->informativeText(), u"nav.unsaved.recordingBody"_s);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), u"nav.unsaved.ok"_s);

        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(!box);
    }

    void alertTextsComeFromTheStringTables()
    {
        // The Russian store is shared only while the box is built. Keys come back before the first
        // check, since a failed check returns early and would leave the shared pointer on a dead
        // local.
        AppLanguageStore russian(AppLanguageStore::kBundledTables, QStringList {u"ru"_s});
        AppLanguageStore::setShared(&russian);
        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        MessageBoxNavigationAlerts alerts;
        orchestrator.setAlerts(&alerts);
        RecordingGuard guard;
        registry.registerCoordinator(&guard);
        // Here the section being left is passed along instead of being set beforehand.
        orchestrator.navigate(NavigationSection::Notes, NavigationSection::Meetings);
        AppLanguageStore::setShared(&m_keysOnly);

        QPointer<QMessageBox> box = alerts.currentBox();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Идёт запись"_s);
        QCOMPARE(box->buttons().first()->text(), u"ОК"_s);
        box->close();
        QTRY_VERIFY(!box);
    }

    void iconsOnlySwitchWritesThePreference()
    {
        test::TempHome home;
        NavRailPreferences preferences;
        NavigationShellSettingsSection section(preferences);
        section.show();
        QVERIFY(section.findChild<QGroupBox *>());
        QCOMPARE(section.findChild<QGroupBox *>()->title(), u"settings.navigationShell.title"_s);
        QCOMPARE(section.iconsOnlyToggle()->text(), u"settings.navigationShell.iconsOnly"_s);
        QVERIFY(!section.iconsOnlyToggle()->isChecked());

        // Both directions are covered: a click has to reach the preference object and the stored
        // key, and a later change of the preference has to uncheck the box without a click.
        QTest::mouseClick(section.iconsOnlyToggle(), Qt::LeftButton);
        QVERIFY(preferences.collapsed());
        QCOMPARE(UserDefaults::shared().value(u"nav_rail_collapsed"_s).toBool(), true);

        preferences.setCollapsed(false);
        QVERIFY(!section.iconsOnlyToggle()->isChecked());
    }

private:
    // No tables are found under this path, so lookups fall back to the key.
    AppLanguageStore m_keysOnly {u"/nonexistent"_s, QStringList {u"en"_s}};
};

MURMELA_TEST_MAIN(TestNavigationWidgets)
#include "tst_navigationwidgets.moc"
