/*
 * Drives a real Mind window over local stores and checks what a user would notice: the outbox
 * count at opening, the microphone after closing and an upload from the button. Each case builds
 * the stores first, then a window model over them, then the view over the model. Work that
 * finishes in the event loop is awaited with the QTRY macros, while the opening case deliberately
 * checks without waiting.
 */
#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include "dictation/cloud/RecordingFixture.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "mind/MindHost.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "mind/ui/MindView.h"
#include "mind/window/MindLocalStores.h"
#include "mind/window/MindOfflineCache.h"
#include "mind/window/MindOutbox.h"
#include "mind/window/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a case. There is no shared setup, so each case builds its own
// stores and view.
class TestMindView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // No wait stands between show() and the checks, so the count has to come from the file on
    // disk, and the fake service must have seen no request by then.
    void opensOnTheOutboxCountBeforeAnyRequest()
    {
        TempHome home;
        // The banner text is compared word for word below, so the language is fixed to English.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        FakeService fake;
        QVERIFY(fake.start());
        SignedOutMindHost host(fake.baseUrl(u"/v1/"_s).toString());
        MindHost::install(&host);
        QDir().mkpath(home.filePath(u".murmela"_s));
        const QString outboxPath = home.filePath(u".murmela/mind_outbox.json"_s);
        QJsonArray entries;
        // Entry b has 8 attempts and the others 0. The banner must list b alone as failed, while
        // the pending count still covers all three.
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s})
            entries.append(QJsonObject {{u"id"_s, id}, {u"text"_s, u"words "_s + id},
                {u"createdAt"_s, u"2026-12-19T10:00:00Z"_s}, {u"attempts"_s, id == u"b"_s ? 8 : 0}});
        QFile file(outboxPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(entries).toJson());
        file.close();

        // The stores keep the writer's address. Declared first, it is destroyed after them.
        MindStoreWriter writer;
        MindOfflineCache cache(home.filePath(u".murmela/mind_offline_cache.json"_s), &writer);
        MindOutbox outbox(outboxPath, &writer);
        MindCache list(home.filePath(u".murmela/mind_cache.json"_s), &writer);
        MindOfflinePackStore packs(home.filePath(u".murmela/mind_offline_packs"_s), &writer);
        MindView view(new MindWindowModel({&cache, &outbox, &list, &packs}));
        view.show();
        QCOMPARE(view.model()->outboxPendingCount(), 3);
        QCOMPARE(view.outboxBannerText(), u"Captures waiting to reach Mind: 3"_s);
        // The one refused too often stays in sight with its words.
        auto *banner = view.findChild<CaptureOutboxBanner *>();
        QVERIFY(banner);
        QCOMPARE(banner->failedEntries(), (QList<CaptureOutboxFailedEntry> {{u"b"_s, u"words b"_s}}));
        QCOMPARE(fake.requests().size(), 0);
        QCOMPARE(view.currentPane(), u"library"_s);
        // The host is a local object, so the installed pointer is taken back before it goes out of
        // scope.
        MindHost::install(nullptr);
    }

    void closingTheWindowStopsTheMicrophone()
    {
        RecordingFixture recording;
        MindStoreWriter writer;
        MindOfflineCache cache(QDir::home().filePath(u".murmela/mind_offline_cache.json"_s), &writer);
        MindOutbox outbox(QDir::home().filePath(u".murmela/mind_outbox.json"_s), &writer);
        MindCache list(QDir::home().filePath(u".murmela/mind_cache.json"_s), &writer);
        MindOfflinePackStore packs(QDir::home().filePath(u".murmela/mind_offline_packs"_s), &writer);
        MindChatVoiceCapture capture;
        auto *model = new MindWindowModel({&cache, &outbox, &list, &packs});
        model->setVoiceCapture(&capture);
        // With delete on close set, this pointer turns null once the window is really gone, which
        // the case waits for before it looks at the microphone.
        QPointer view = new MindView(model);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->show();
        runTask(model->toggleVoiceInput());
        // Without this check the last one could pass although no recording had ever started.
        QVERIFY(capture.isRecording());

        view->close();
        QTRY_VERIFY(view.isNull());
        QVERIFY(!capture.isRecording());
    }

    void theAddFilesButtonUploadsTheChoiceIntoTheOpenNotebook()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        const QString upload = u"/v1/mind/notebooks/A/sources"_s;
        rig.fake.addRoute("POST", upload, FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"up"_s)));
        const QString file = rig.home.filePath(u"notes.txt"_s);
        QFile written(file);
        // The five is the byte count of "words", so a short write fails here and not later in the
        // upload.
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write("words") == 5);
        written.close();

        auto *model = new MindWindowModel(rig.stores());
        model->setUploadEnvironment({{}, [] { return true; }, {}});
        MindView view(model);
        int asked = 0;
        // Stands in for the file dialog: it counts the call and hands over the one path at once,
        // so no window blocks the test.
        view.setFileChooser([&](QWidget *, std::function<void(QStringList)> done) {
            ++asked;
            done({file});
        });
        view.show();
        QTRY_VERIFY(!model->loading());
        model->selectNotebook(u"A"_s);
        QTRY_COMPARE(view.currentPane(), u"notebook"_s);

        auto *button = view.findChild<QPushButton *>(u"mindUploadFiles"_s);
        QVERIFY(button);
        button->click();

        QTRY_COMPARE(rig.fake.count("POST", upload), 1);
        // Checked only after the request has arrived. Before that, an idle model could also mean
        // that the upload had not begun.
        QTRY_VERIFY(!model->busy());
        QCOMPARE(asked, 1);
        QVERIFY(!model->showFileImporter());
        QCOMPARE(model->uploadDone(), 1);
    }
};

MURMELA_TEST_MAIN(TestMindView)
#include "tst_mindview.moc"
