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
#include "support/TempHome.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

class RecordingGuard final : public SectionSaveCoordinator
{
public:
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
    void blockedNavigationShowsTheRecordingAlert()
    {
        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        MessageBoxNavigationAlerts alerts;
        orchestrator.setAlerts(&alerts);
        RecordingGuard guard;
        registry.registerCoordinator(&guard);
        orchestrator.setActiveSection(NavigationSection::Meetings);

        orchestrator.navigate(NavigationSection::Notes);

        QCOMPARE(orchestrator.activeSection(), NavigationSection::Meetings);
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

        QTest::mouseClick(section.iconsOnlyToggle(), Qt::LeftButton);
        QVERIFY(preferences.collapsed());
        QCOMPARE(UserDefaults::shared().value(u"nav_rail_collapsed"_s).toBool(), true);

        preferences.setCollapsed(false);
        QVERIFY(!section.iconsOnlyToggle()->isChecked());
    }
};

QTEST_MAIN(TestNavigationWidgets)
#include "tst_navigationwidgets.moc"
