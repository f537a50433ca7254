#include <QListWidget>
#include <QtTest>

#include "SettingsRig.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/HelpArticleButton.h"
#include "settings/ui/SettingsWindowView.h"
#include "support/TestMain.h"

using namespace murmela;

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sidebar lists every tab in its order, signed in or not; the help button follows the tab.
    void tabsAndTheirHelp_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("slug");
        const char *rows[][3] = {{"general", "start", "overview"}, {"appearance", "start", "overview"},
            {"shortcuts", "start", "first-dictation"}, {"style", "dictation", "writing-styles"},
            {"dictionary", "hub", "dictionary-snippets"}, {"snippets", "hub", "dictionary-snippets"},
            {"privacy", "dictation", "privacy-mode"}, {"notifications", "start", "overview"},
            {"account", "hub", "account"}, {"microphoneHUD", "dictation", "recording-hud"},
            {"advanced", "dictation", "cloud-vs-local"}};
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                                  << QString::fromLatin1(row[2]);
    }

    void tabsAndTheirHelp()
    {
        QFETCH(QString, tab);
        QFETCH(QString, category);
        QFETCH(QString, slug);
        test::SettingsRig rig;
        QStringList opened;
        SettingsServices services;
        services.openHelpArticle = [&opened](const QString &c, const QString &s) { opened.append(c + u'/' + s); };
        const SettingsTab chosen = *fromRaw<SettingsTab>(tab);
        SettingsWindowView view(rig.context({}, services), chosen);
        QCOMPARE(view.sidebar()->count(), 11);
        QCOMPARE(view.sidebar()->item(int(SettingsWindowView::allTabs().indexOf(chosen)))->text(),
            AppLanguageStore::shared().t(SettingsWindowView::titleKey(chosen)));
        QCOMPARE(view.sidebar()->currentRow(), int(SettingsWindowView::allTabs().indexOf(chosen)));
        QCOMPARE(view.currentTab()->objectName(), QStringLiteral("settingsTab-") + tab);
        view.helpButton()->click();
        QCOMPARE(opened, QStringList {category + u'/' + slug});
    }

    // Picking another tab drops the shown one and builds the new one from the stores.
    void pickingATabBuildsItAnew()
    {
        test::SettingsRig rig;
        SettingsWindowView view(rig.context(), SettingsTab::General);
        QPointer<QWidget> general = view.currentTab();
        QSignalSpy built(&view, &SettingsWindowView::tabBuilt);
        view.sidebar()->setCurrentRow(int(SettingsWindowView::allTabs().indexOf(SettingsTab::Advanced)));
        QCOMPARE(view.selection(), SettingsTab::Advanced);
        QCOMPARE(built.size(), 1);
        QTRY_VERIFY(!general);
        view.select(SettingsTab::General);
        QVERIFY(view.currentTab() && view.currentTab() != general);
        QVERIFY(!fromRaw<SettingsTab>(u"General"));
    }
};

MURMELA_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
