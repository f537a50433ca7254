#include <QtTest>

#include "app/AppDelegate.h"
#include "app/self/SelfWindowInstall.h"
#include "app/shell/WindowSlots.h"
#include "foundation/L10n/UiText.h"
#include "foundation/navigation/NavigationSection.h"
#include "self/ui/sections/SelfCoPilotView.h"
#include "self/ui/sections/SelfContextPanel.h"
#include "self/ui/sections/SelfPermissionsView.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/ui/window/SelfView.h"
#include "self/window/SelfWindowModel.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// The Self section opens the Self view, with the memory search and the other sections placed, and
// closing it ends the view.
class TestSelfWindowInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSelfSectionOpensTheSelfView()
    {
        test::TempHome home;
        AppDelegate delegate({});
        installSelfWindow(delegate);
        QVERIFY(delegate.windows().hasRootFactory(WindowSlot::Self));
        delegate.openSection(NavigationSection::SelfSection);
        QWidget *root = delegate.windows().rootView(WindowSlot::Self);
        QVERIFY(root);
        auto *view = qobject_cast<SelfView *>(root);
        if (!view)
            view = root->findChild<SelfView *>();
        QVERIFY(view);
        // The memory search holds its place in the setup column.
        QVERIFY(view->setupColumn()->section(SelfSetupSlot::memorySearch));
        QCOMPARE(view->setupColumn()->section(SelfSetupSlot::memorySearch)->objectName(),
            QStringLiteral("self-memory-search-section"));
        // Signed out: the sign-in line, and nothing sent anywhere.
        QVERIFY(!view->model()->signedIn());
        QTRY_VERIFY(!view->model()->loading());
        QVERIFY(!view->model()->knownSession());
        // The assistant's sections stand at their places, shown once a session is known.
        using Slot = SelfSetupSlot;
        const std::pair<Slot, const char *> sections[]
            = {{Slot::insight, "self-insight-section"}, {Slot::episodes, "self-episodes-section"},
                {Slot::life, "self-life-section"}, {Slot::lifeScripts, "self-life-scripts-section"},
                {Slot::persona, "self-persona-section"}, {Slot::briefTemplates, "self-brief-templates-section"}};
        for (const auto &[slot, name] : sections) {
            QWidget *placed = view->setupColumn()->section(slot);
            QVERIFY(placed);
            QCOMPARE(placed->objectName(), QLatin1String(name));
        }
        // The context sections are in their places, shown by the column once a session is known.
        SelfSetupColumn *column = view->setupColumn();
        QVERIFY(qobject_cast<SelfPermissionsView *>(column->section(SelfSetupSlot::permissions)));
        QVERIFY(qobject_cast<SelfContextPanel *>(column->section(SelfSetupSlot::contextPanel)));
        QVERIFY(qobject_cast<SelfCoPilotView *>(column->section(SelfSetupSlot::coPilot)));
        QVERIFY(!column->section(SelfSetupSlot::permissions)->isVisibleTo(view));
        // A message opening with a command becomes the assistant's action.
        const std::optional<SelfAction> command
            = view->model()->hooks().parseCommand(QStringLiteral("remind me to water the plants"));
        QVERIFY(command);
        QCOMPARE(command->type, QStringLiteral("remind_me"));
        QPointer<SelfWindowModel> model = view->model();
        delegate.windows().window(WindowSlot::Self)->close();
        QTRY_VERIFY(!model);
    }
};

MURMELA_TEST_MAIN(TestSelfWindowInstall)
#include "tst_selfwindowinstall.moc"
