/*
 * Drives the offline model view through a failed download and a successful retry, with a fake
 * backend in place of a real model. Clicks go through the view to ModelManager and LocalEngine,
 * and the test compares button, status and error label with the manager's state after each step.
 */
#include <chrono>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/engines/ui/OfflineModelView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeSpeechBackend.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using namespace murmela;
using murmela::test::FakeSpeechBackend;

class TestOfflineModelView : public QObject
{
    Q_OBJECT

private:
    static QString t(QStringView key) { return AppLanguageStore::shared().t(key); }

private Q_SLOTS:
    void downloadFailsThenSucceeds()
    {
        auto fake = std::make_shared<FakeSpeechBackend>();
        // The first click meets the failure, the second the success, so the order of these two
        // calls matters.
        fake->addLoad(FakeSpeechBackend::failure(QStringLiteral("no model installed"), 100ms));
        fake->addLoad(FakeSpeechBackend::after(100ms));
        LocalEngine engine(fake);
        ModelManager manager(engine);
        OfflineModelView view(&manager);
        view.show();
        QPushButton *button = view.downloadButton();
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), t(u"offline.download"));
        QVERIFY(view.errorLabel()->isHidden());

        button->click();
        // No events are processed between the click and these checks, so the view must change
        // during the click itself.
        QCOMPARE(button->text(), t(u"offline.downloading"));
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(!manager.isDownloading());
        // click() does nothing on a disabled button, so the retry below depends on this.
        QVERIFY(button->isEnabled());
        QVERIFY(!view.errorLabel()->isHidden());
        QCOMPARE(view.errorLabel()->text(), *manager.lastError());

        // A new download removes the error at once; once ready the button stays disabled.
        button->click();
        QVERIFY(view.errorLabel()->isHidden());
        QTRY_VERIFY(!manager.isDownloading());
        QCOMPARE(view.statusLabel()->text(), t(u"offline.ready"));
        QCOMPARE(button->text(), t(u"offline.download"));
        QVERIFY(!button->isEnabled());
    }
};

MURMELA_TEST_MAIN(TestOfflineModelView)
#include "tst_offlinemodelview.moc"
