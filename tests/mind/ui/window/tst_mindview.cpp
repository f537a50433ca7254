/*
 * Drives a real Mind window, with its model and stores, against a fake service, doing what a user
 * does: opening notebooks and sheets, scrolling, pressing controls, closing. Most tests set up a
 * library in the rig, show the window, wait until the model is idle and only then read widgets,
 * palettes or grabbed pixels. Replies and much of the building of panes land on later turns of the
 * event loop, so such results are awaited with the QTRY macros, while what must hold at once is
 * compared directly. The language store, the look provider and the installed host are shared by
 * the whole process, so several tests set them before they build a window.
 */
#include <QtTest>

#include <QAccessible>

#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "dictation/cloud/RecordingFixture.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "foundation/ui/TextContrast.h"
#include "mind/MindHost.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "mind/style/MindTheme.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/library/MindLibraryGridView.h"
#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/library/MindNotebookAnalyzeSheet.h"
#include "mind/ui/studio/MindStudioGallery.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourceRow.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/studio/MindStudioView.h"
#include "mind/ui/sources/FolderImportPreviewView.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "mind/ui/style/MindEnvironmentBackdrop.h"
#include "mind/ui/style/MindWindowDarkAppearance.h"
#include "mind/ui/window/MindView.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/AccessibleControls.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The window shown over the rig's library of notebooks A and B.
struct TwoNotebooksWindow
{
    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the view's model works on the stores this rig hands out.
    MindWindowRig rig;
    std::unique_ptr<MindView> view;

    // False when the list did not load.
    bool start()
    {
        // The view is still null when the rig does not start, so callers check the result before
        // they touch it.
        if (!rig.start())
            return false;
        // The library is set up before the window is made, since making and showing the window is
        // all that starts the load.
        rig.library({u"A"_s, u"B"_s});
        view = std::make_unique<MindView>(new MindWindowModel(rig.stores()));
        view->resize(1200, 800);
        view->show();
        return QTest::qWaitFor([&] { return view->model()->notebooks().size() == 2; }, 5000);
    }
};

// Whether every text of `root` reads on its ground; each one that does not is named.
bool readsWell(const QWidget &root)
{
    // A failed QVERIFY at the caller prints only its own expression, so these warnings are what
    // tells which text was too faint. The whole list is printed before the answer is given, so one
    // run names them together.
    const QList<TextContrast::Finding> low = TextContrast::below(root);
    for (const TextContrast::Finding &finding : low)
        qWarning("%s", qPrintable(TextContrast::describe(finding)));
    return low.isEmpty();
}

} // namespace

// The Mind window over a light desktop, its library of one notebook loaded.
struct LightDesktopWindow
{
    // Declared first, so the light scheme is in force before the rig and the window are built and
    // outlives them both.
    const ScreenshotScheme light {false};
    MindWindowRig rig;
    std::unique_ptr<MindView> view;

    bool open()
    {
        if (!rig.start())
            return false;
        rig.library({u"A"_s});
        view = std::make_unique<MindView>(new MindWindowModel(rig.stores()));
        view->resize(1280, 900);
        view->show();
        // True says only that loading has ended, which a load that fails does too. Tests that need
        // the notebook select it and wait for its pane.
        return QTest::qWaitFor([this] { return !view->model()->loading(); }, 5000);
    }
};

// QtTest runs each private slot as a test. A slot whose name ends in _data fills a table for the
// slot named before the suffix, which then runs once for each row, with new locals every time.
class TestMindView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Writes an outbox file of four entries by hand and opens the window over a signed-out host.
    // The count has to come from the disk alone: three entries read, the fourth does not, and no
    // request goes out.
    void opensOnTheOutboxCountBeforeAnyRequest()
    {
        TempHome home;
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        FakeService fake;
        QVERIFY(fake.start());
        // The host points at the fake, so a request the window did send would be found in
        // fake.requests() at the end.
        SignedOutMindHost host(fake.baseUrl(u"/v1/"_s).toString());
        MindHost::install(&host);
        QDir().mkpath(home.filePath(u".murmela"_s));
        const QString outboxPath = home.filePath(u".murmela/mind_outbox.json"_s);
        QJsonArray entries;
        // Only b carries attempts. Its 8 are enough for the banner to list it as failed, while a
        // and c, with 0, just wait; all three count as pending.
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s})
            entries.append(QJsonObject {{u"id"_s, id}, {u"text"_s, u"words "_s + id},
                {u"createdAt"_s, u"2026-12-19T10:00:00Z"_s}, {u"attempts"_s, id == u"b"_s ? 8 : 0}});
        // One entry of a form this version does not read.
        entries.append(QJsonObject {{u"id"_s, 5}});
        QFile file(outboxPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(entries).toJson());
        // Closed before the outbox is built over this path, so the buffered JSON is on the disk
        // when it is read.
        file.close();

        // Locals are destroyed in reverse order: the window goes first, then the stores, then the
        // writer they point at. Moving the writer below a store would leave that store with a
        // dangling pointer.
        MindStoreWriter writer;
        MindOfflineCache cache(home.filePath(u".murmela/mind_offline_cache.json"_s), &writer);
        MindOutbox outbox(outboxPath, &writer);
        MindCache list(home.filePath(u".murmela/mind_cache.json"_s), &writer);
        MindOfflinePackStore packs(home.filePath(u".murmela/mind_offline_packs"_s), &writer);
        MindView view(new MindWindowModel({&cache, &outbox, &list, &packs}));
        view.show();
        // Compared without waiting: the count must be right as soon as show() returns, before the
        // event loop has turned.
        QCOMPARE(view.model()->outboxPendingCount(), 3);
        QCOMPARE(view.outboxBannerText(), u"Captures waiting to reach Mind: 3"_s);
        // The one refused too often stays in sight with its words.
        auto *banner = view.findChild<CaptureOutboxBanner *>();
        QVERIFY(banner);
        QCOMPARE(banner->failedEntries(), (QList<CaptureOutboxFailedEntry> {{u"b"_s, u"words b"_s}}));
        // The first reading keeps the file aside and queues what still reads; the banner says
        // where and how many, until dismissed.
        QVERIFY(banner->notice().contains(QDir::toNativeSeparators(outboxPath + u".unreadable"_s)));
        // Three of the four entries still read, so the notice carries (3), the same number as the
        // pending count above.
        QVERIFY2(banner->notice().contains(u"(3)"_s), qPrintable(banner->notice()));
        auto *dismiss = banner->findChild<QPushButton *>(banner->objectName() + u".noticeDismiss"_s);
        QVERIFY(dismiss && dismiss->isVisible());
        dismiss->click();
        // Dismissing clears the notice only. The file kept aside must still be on the disk
        // afterwards, which the next check holds.
        QTRY_COMPARE(banner->notice(), QString());
        QVERIFY(QFile::exists(outboxPath + u".unreadable"_s));
        // Asked this late so that it also covers requests started on the event turns the wait
        // above has run.
        QCOMPARE(fake.requests().size(), 0);
        QCOMPARE(view.currentPane(), u"library"_s);
        // The installed host is a local of this test, so it is taken out before it is destroyed.
        MindHost::install(nullptr);
    }

    // Starts a recording through the model and closes the window while it runs. The capture
    // belongs to the test, so it can still be asked whether it records once the window is gone.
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
        // The window is on the heap because WA_DeleteOnClose deletes it, and the QPointer turns
        // null when that happens, which is how the test sees it.
        QPointer view = new MindView(model);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->show();
        runTask(model->toggleVoiceInput());
        QVERIFY(capture.isRecording());

        view->close();
        // Qt deletes such a window with deleteLater(), so it is gone on a later turn and not when
        // close() returns. The microphone is checked only after that.
        QTRY_VERIFY(view.isNull());
        QVERIFY(!capture.isRecording());
    }

    // Follows one click from the button through the chooser to the POST, and checks that each step
    // happened once.
    void theAddFilesButtonUploadsTheChoiceIntoTheOpenNotebook()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        const QString upload = u"/v1/mind/notebooks/A/sources"_s;
        rig.fake.addRoute("POST", upload, FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"up"_s)));
        const QString file = rig.home.filePath(u"notes.txt"_s);
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write("words") == 5);
        written.close();

        auto *model = new MindWindowModel(rig.stores());
        model->setUploadEnvironment({{}, [] { return true; }, {}});
        MindView view(model);
        int asked = 0;
        // Takes the place of the file dialog and answers within the call itself, with one file.
        // The counter shows that one click asks for files once.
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

        // The request is awaited before the idle state: the model may not be busy yet right after
        // the click, so waiting for idle alone could end before the upload had begun.
        QTRY_COMPARE(rig.fake.count("POST", upload), 1);
        QTRY_VERIFY(!model->busy());
        QCOMPARE(asked, 1);
        // Once the upload is over, the flag that asks for the importer must be down again and the
        // one file counted as done.
        QVERIFY(!model->showFileImporter());
        QCOMPARE(model->uploadDone(), 1);
    }

    // Over the light desktop what opens from inside the window (a menu, a confirmation, the file
    // dialog) and the buttons polished under a pane's style sheet wear the window's dark look, and
    // the file dialog's labels read on it.
    void whatOpensFromTheWindowWearsItsLook_data()
    {
        // A kind is either a word with a branch of its own in the test or, as with
        // mindSmartCollectionButton, the object name of a button that the last branch looks up.
        // The word retry is handled in that last branch too.
        QTest::addColumn<QString>("kind");
        QTest::newRow("menu") << u"menu"_s;
        QTest::newRow("confirmation") << u"box"_s;
        QTest::newRow("file dialog") << u"files"_s;
        QTest::newRow("toolbar button") << u"mindSmartCollectionButton"_s;
        QTest::newRow("outbox button") << u"retry"_s;
        QTest::newRow("folder preview list") << u"preview"_s;
        QTest::newRow("a sheet of the library (Rename, Move)") << u"sheet"_s;
        QTest::newRow("analyse sheet") << u"analyse"_s;
        QTest::newRow("file dialog from the add-sources sheet") << u"sheetFiles"_s;
        QTest::newRow("studio card") << u"studioCard"_s;
    }

    // Each row takes one branch. It opens one thing from inside the window and then compares its
    // palette with the window's, measures its texts, or reads a pixel where its ground should
    // show.
    void whatOpensFromTheWindowWearsItsLook()
    {
        QFETCH(QString, kind);
        LightDesktopWindow window;
        QVERIFY(window.open());
        MindView &view = *window.view;
        QApplication::processEvents();
        // A pane deep inside the window is the parent. Qt does not by itself hand a widget's
        // palette to a child that is a window of its own, so menus and dialogs opened from here
        // need the look brought to them.
        QWidget *opener = view.router()->libraryHome();
        const QColor page = view.palette().color(QPalette::Window);
        // Makes sure the reference itself is dark. Were it light, a menu that wore the desktop's
        // look would pass the comparisons below.
        QVERIFY(page.lightnessF() < 0.3);
        // The add-sources sheet over notebook A.
        const auto openAddSources = [&] {
            // The sheet is asked for only after the notebook's pane shows: the && stops at a
            // failed first wait, and the inner lambda then never runs. The result is false when
            // either of the two does not appear in time.
            window.rig.fake.addRoute("GET", u"/v1/mind/notebooks/A/sources"_s,
                FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
            view.model()->selectNotebook(u"A"_s);
            return QTest::qWaitFor([&] { return view.currentPane() == u"notebook"_s; }) && [&] {
                view.model()->setShowAddSourcesSheet(true);
                return QTest::qWaitFor([&] { return view.addSourcesSheet() != nullptr; });
            }();
        };
        // Reads one pixel at half the width and three rows below the top edge, where a button
        // shows its ground rather than its text. In an image 120 pixels wide that is (60, 3).
        const auto face = [](QWidget *widget) {
            const QImage image = widget->grab().toImage();
            return image.pixelColor(image.width() / 2, 3);
        };
        if (kind == u"menu"_s) {
            QMenu menu(opener);
            menu.addAction(u"Rename"_s);
            // popup() returns at once, where exec() would hold the test until the menu closed.
            menu.popup(opener->mapToGlobal(QPoint(10, 10)));
            QCOMPARE(menu.palette().color(QPalette::Window), page);
        } else if (kind == u"box"_s) {
            QMessageBox box(QMessageBox::Warning, u"Delete"_s, u"Delete it?"_s, QMessageBox::Cancel, opener);
            box.show();
            QCOMPARE(box.palette().color(QPalette::Window), page);
            // Qt gives the label of the message this object name. Its ink is checked as well as
            // the ground, because dark words on the dark page would pass the comparison above.
            QVERIFY(box.findChild<QLabel *>(u"qt_msgbox_label"_s)->palette().color(QPalette::WindowText).lightnessF()
                > 0.8);
        } else if (kind == u"files"_s) {
            QFileDialog dialog(opener);
            // A native dialog is drawn by the platform and has no widgets to look into. Qt's own
            // has child labels and palettes that can be read.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.show();
            QCOMPARE(dialog.palette().color(QPalette::Window), page);
            QLabel *lookIn = dialog.findChild<QLabel *>(u"lookInLabel"_s);
            QVERIFY(lookIn);
            QVERIFY(lookIn->palette().color(QPalette::WindowText).lightnessF() > 0.8);
        } else if (kind == u"sheet"_s || kind == u"analyse"_s) {
            // The library's own sheets are dialogs of their own, as Rename's and Move's are.
            std::unique_ptr<QDialog> sheet;
            if (kind == u"analyse"_s) {
                auto *analyse = new MindNotebookAnalyzeSheet(u"Plans"_s, opener);
                // An empty result with an error text gives the sheet words to measure without any
                // request.
                analyse->showResult({std::nullopt, AppLanguageStore::shared().t(u"mind.error.offline")});
                // The pointer deletes the sheet at the end of this branch. A QObject takes itself
                // off its parent's list when destroyed, so the opener does not delete it a second
                // time.
                sheet.reset(analyse);
            } else {
                sheet = std::make_unique<QDialog>(opener);
                auto *column = new QVBoxLayout(sheet.get());
                column->addWidget(new QLabel(u"Rename notebook"_s));
                column->addWidget(new QLineEdit(u"Plans"_s));
                column->addWidget(new QPushButton(u"Save"_s));
            }
            sheet->show();
            QApplication::processEvents();
            QCOMPARE(sheet->palette().color(QPalette::Window), page);
            // An equal window colour says nothing about the texts inside, so the contrast of
            // label, field and button is measured too.
            QVERIFY(readsWell(*sheet));
        } else if (kind == u"sheetFiles"_s) {
            QVERIFY(openAddSources());
            QTRY_VERIFY(view.addSourcesSheet()->window()->isVisible());
            MindAddSourcesSheet::systemFileChooser(view.addSourcesSheet(), [](const QStringList &) {});
            QFileDialog *dialog = nullptr;
            // The assignment is meant: the search is repeated until the dialog exists, and the
            // pointer it found is kept for the checks below.
            QTRY_VERIFY((dialog = view.addSourcesSheet()->window()->findChild<QFileDialog *>()));
            QTRY_VERIFY(dialog->isVisible());
            QApplication::processEvents();
            // rgb() compares 8 bits each of red, green and blue and leaves out the alpha, where
            // comparing two QColor values would take in the alpha and their finer stored
            // precision.
            QCOMPARE(dialog->palette().color(QPalette::Window).rgb(), page.rgb());
            QVERIFY(readsWell(*dialog));
            // Under the sheet's style sheet its lists and side panel are the window's too.
            for (QAbstractItemView *list : dialog->findChildren<QAbstractItemView *>()) {
                // Qt's file dialog holds a list and a detailed tree and shows one at a time, so
                // the hidden one is passed over.
                if (!list->isVisible())
                    continue;
                const QImage image = list->viewport()->grab().toImage();
                // Near the bottom right corner, where a short list shows its ground and not a row:
                // in an image of 200 by 100 pixels this is (196, 96).
                const QColor ground = image.pixelColor(image.width() - 4, image.height() - 4);
                QVERIFY2(ground.lightnessF() < 0.5, qPrintable(list->objectName() + u' ' + ground.name()));
            }
            dialog->reject();
        } else if (kind == u"studioCard"_s) {
            MindClient::Artifact artifact;
            artifact.id = u"x1"_s;
            artifact.type = u"quiz"_s;
            artifact.title = u"Quiz on the release plan"_s;
            auto *gallery = new MindStudioArtifactGalleryView({}, opener);
            gallery->show(QList<MindClient::Artifact> {artifact}, std::nullopt, nullptr);
            gallery->resize(400, 200);
            // The gallery has a show() of its own that takes the artifacts, so the base class is
            // named to reach the one that makes the widget visible.
            gallery->QWidget::show();
            QApplication::processEvents();
            auto *title = gallery->findChild<QLabel *>(u"mind-studio-artifact-title"_s);
            QVERIFY(title);
            QVERIFY(readsWell(*gallery));
            delete gallery;
        } else if (kind == u"preview"_s) {
            QVERIFY(openAddSources());
            auto *picker = view.addSourcesSheet()->findChild<MindSourcePickerView *>();
            QVERIFY(picker);
            // The builder gives back one item whatever path it gets, so the folder named below
            // need not exist on the disk.
            picker->picker().setBuilder([](const QString &, const ScanProgress &) {
                FolderImportItem item;
                item.id = item.relativePath = u"notes.md"_s;
                item.formatLabel = u"MD"_s;
                return QList<FolderImportItem> {item};
            });
            view.addSourcesSheet()->model()->setChannel(MindAddSourcesChannel::Drive);
            picker->picker().pickFolder(u"/nowhere"_s);
            QTRY_VERIFY(!picker->picker().items().isEmpty());
            QListView *list = picker->preview()->findChild<QListView *>(u"mindFolderPreviewList"_s);
            QTRY_VERIFY(list->isVisible());
            const QImage image = list->viewport()->grab().toImage();
            // The list has a single row, so the pixel three rows from the bottom lies on empty
            // ground.
            const QColor ground = image.pixelColor(image.width() / 2, image.height() - 3);
            QVERIFY2(ground.lightnessF() < 0.5, qPrintable(ground.name()));
            QVERIFY(list->palette().color(QPalette::Text).lightnessF() > 0.8);
        } else {
            QPushButton *button = kind == u"retry"_s ? view.findChild<CaptureOutboxBanner *>()->retryButton()
                                                     : view.findChild<QPushButton *>(kind);
            QVERIFY(button);
            if (kind == u"retry"_s) {
                // The banner is given a count and shown by hand, so its retry button can be
                // grabbed without a real entry in the outbox.
                view.findChild<CaptureOutboxBanner *>()->setCount(1);
                view.findChild<CaptureOutboxBanner *>()->show();
                QApplication::processEvents();
            }
            QTRY_VERIFY(button->isVisible());
            QVERIFY2(face(button).lightnessF() < 0.5, qPrintable(face(button).name()));
        }
    }

    // A start shows the library: the notebook's workspace and its chat are made only when a
    // notebook opens, and then answer as if made with the window.
    void theNotebookPanesAreMadeWhenANotebookOpens()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1200, 800);
        view.show();
        QTRY_COMPARE(view.model()->notebooks().size(), 1);
        // hasWorkspace() is asked here and not workspace(): a test further down gets a usable pane
        // from workspace() before any notebook is open, so that call could itself make what must
        // not exist yet.
        QVERIFY(!view.router()->hasWorkspace());
        QVERIFY(!view.findChild<MindChatColumn *>());

        view.model()->selectNotebook(u"A"_s);
        QTRY_COMPARE(view.currentPane(), u"notebook"_s);
        QVERIFY(view.router()->hasWorkspace());
        MindChatColumn *chat = view.findChild<MindChatColumn *>();
        // The accessor and the search in the widget tree must give the same object; a second chat
        // column made on the side would show up here.
        QCOMPARE(view.chatColumn(), chat);
        QVERIFY(view.router()->workspace()->isAncestorOf(chat));
        QVERIFY(view.router()->workspace()->findChild<QPushButton *>(u"mind-workspace-look"_s));
        // Typing into the field must reach the model, which shows that a chat made late is
        // connected like one made with the window.
        QTest::keyClicks(chat->composer()->field(), u"hello"_s);
        QTRY_COMPARE(view.model()->chatInput(), u"hello"_s);
    }

    // Every control a click reaches in the library, a notebook and its add-sources sheet has a
    // name a screen reader can say.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("shown");
        for (const char *shown : {"library", "notebook", "add sources"})
            QTest::newRow(shown) << QString::fromLatin1(shown);
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, shown);
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        TwoNotebooksWindow window;
        QVERIFY(window.start());
        MindView &view = *window.view;
        QWidget *root = &view;
        // Both remaining rows need an open notebook, since the add-sources sheet is opened over
        // one.
        if (shown != u"library"_s) {
            view.model()->selectNotebook(u"A"_s);
            QTRY_COMPARE(view.currentPane(), u"notebook"_s);
            // Three things must be over: the sources have come, the model is idle, and the
            // workspace has built its later parts. Walking the tree sooner would pass over
            // controls that do not exist yet.
            QTRY_VERIFY(view.model()->sources().size() == 1 && !view.model()->busy()
                && !view.router()->workspace()->refreshPending());
        }
        if (shown == u"add sources"_s) {
            view.model()->setShowAddSourcesSheet(true);
            QTRY_VERIFY(view.addSourcesSheet() && view.addSourcesSheet()->window()->isVisible());
            // The sheet stands in a window of its own, so the walk starts from that window and
            // covers the sheet instead of the pane beneath.
            root = view.addSourcesSheet()->window();
        }
        QApplication::processEvents();
        const QStringList unnamed = unnamedControls(QAccessible::queryAccessibleInterface(root));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_s)));
    }

    // A screen reader's press on a control shows what a click on it shows, in a window opened
    // afresh over the same library, and is answered before what it opened closes. A control is
    // found by its object name, or by its accessible name where it is painted (a card).
    void anAccessiblePressDoesWhatAClickDoes_data()
    {
        // Each row fills either the object name or the accessible name and leaves the other empty;
        // the test takes an empty object name as the sign to search by accessible name.
        QTest::addColumn<bool>("inNotebook");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        // Whether what it starts goes on after it landed: then what shows once the window is idle counts.
        QTest::addColumn<bool>("settles");
        const QString none;
        QTest::newRow("library filter") << false << u"mind-library-filter-menu"_s << none << false;
        QTest::newRow("team scope") << false << u"mind-scope-team"_s << none << true;
        QTest::newRow("new notebook card")
            << false << none << AppLanguageStore::shared().t(u"mind.library.create") << true;
        QTest::newRow("notebook card") << false << none << u"Notebook B"_s << true;
        QTest::newRow("reading style") << true << u"mind-reading-style-trigger"_s << none << false;
        QTest::newRow("theme") << true << u"ui-theme-rail-button"_s << none << false;
        QTest::newRow("attach") << true << u"mindChatAttach"_s << none << false;
    }
    void anAccessiblePressDoesWhatAClickDoes()
    {
        QFETCH(bool, inNotebook);
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(bool, settles);
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // Does the whole scene once, in a window of its own that is gone when the lambda returns.
        // The flag is the only difference between the two runs, so what they show can be compared
        // word for word.
        const auto run = [&](bool click) {
            Landing landing;
            TwoNotebooksWindow window;
            // The check macros leave with a plain return, which a lambda returning a Landing does
            // not allow. They run in this inner void lambda instead, and after a failed check the
            // outer one still returns whatever the landing holds.
            [&] {
                QVERIFY(window.start());
                MindView &view = *window.view;
                // Whether there is a workspace is asked first, so that in the library rows the
                // question does not make one.
                const auto idle = [&view] {
                    return !view.model()->busy() && !view.model()->loading()
                        && !(view.router()->hasWorkspace() && view.router()->workspace()->refreshPending());
                };
                QTRY_VERIFY(idle());
                if (inNotebook) {
                    view.model()->selectNotebook(u"A"_s);
                    QTRY_COMPARE(view.currentPane(), u"notebook"_s);
                    QTRY_VERIFY(view.model()->sources().size() == 1 && !view.model()->busy()
                        && !view.router()->workspace()->refreshPending());
                }
                QApplication::processEvents();
                // A node must offer an action as well as match by name. A plain label with the
                // same words as the card is thereby passed over.
                QAccessibleInterface *element = findAccessible(
                    QAccessible::queryAccessibleInterface(&view), [&](QAccessibleInterface *node) {
                        const bool acts = node->actionInterface() && !node->actionInterface()->actionNames().isEmpty();
                        return acts
                            && (object.isEmpty() ? node->text(QAccessible::Name) == name
                                                 : node->object() && node->object()->objectName() == object);
                    });
                // Used only for the message below: it tells a control that is hidden or disabled
                // from one that was never made.
                const QWidget *widget = object.isEmpty() ? nullptr : view.findChild<QWidget *>(object);
                QVERIFY2(element,
                    qPrintable(object + name
                        + (widget ? u" shown %1 enabled %2"_s.arg(widget->isVisible()).arg(widget->isEnabled())
                                  : u" no widget"_s)));
                // Done before a press as well as before a click, so the two runs differ in nothing
                // but the act itself.
                QVERIFY(pointAt(&view, element));
                landing = land([&] {
                    if (click)
                        clickOn(&view, element);
                    else
                        actOn(element);
                });
                if (settles) {
                    QTRY_VERIFY(idle());
                    // Widgets a rebuild added to a shown layout are shown by a queued call.
                    QCoreApplication::sendPostedEvents();
                    // Deletions asked for with deleteLater() are carried out by naming their event
                    // type. Otherwise widgets the rebuild has replaced could still count as shown.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    // Replaces the state taken when the act landed, which was read before the work
                    // it started had finished.
                    landing.shown = shownState();
                }
                // The pane's name is added so that two runs ending in different panes differ even
                // when the rest of what they show is alike.
                landing.shown.append(u"pane "_s + view.currentPane());
            }();
            return landing;
        };
        // The click is the yardstick and must have landed by itself. Without that check, a click
        // and a press that both did nothing would compare as equal.
        const Landing clicked = run(true);
        QVERIFY(clicked.landed);
        const Landing pressed = run(false);
        QVERIFY(pressed.landed);
        QVERIFY(pressed.answeredFirst);
        QCOMPARE(pressed.shown, clicked.shown);
    }

    // Offline with a cache that does not read, the library tells why it shows nothing rather than
    // that there are no notebooks.
    void theLibraryWithoutAnyListDoesNotSayItIsEmpty()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QDir().mkpath(rig.home.filePath(u".murmela"_s));
        QFile damaged(rig.home.filePath(u".murmela/mind_cache.json"_s));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The text breaks off inside the first notebook, so it is not valid JSON and no list can
        // be taken from it.
        damaged.write("{\"scope\": \"personal\", \"notebooks\": [{\"id");
        damaged.close();
        // Stopped before the window is made, so its first request for the list already fails.
        rig.fake.stop();
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1200, 800);
        view.show();
        QTRY_VERIFY(!view.model()->loading());
        QCOMPARE(view.model()->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.offline")));
        const QString none = AppLanguageStore::shared().t(u"mind.emptyNotebooks");
        // Only labels in sight count: a hidden label may well hold the words for an empty library.
        for (QLabel *label : view.findChildren<QLabel *>())
            QVERIFY2(!(label->isVisible() && label->text() == none), qPrintable(label->objectName()));
    }

    // At the usual window widths a label or button with room for its whole text shows it whole:
    // only a text that does not fit is cut.
    void wholeTextsAreNotCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1200") << 1200;
        QTest::newRow("1600") << 1600;
    }
    void wholeTextsAreNotCut()
    {
        QFETCH(int, width);
        LightDesktopWindow window;
        QVERIFY(window.open());
        MindView &view = *window.view;
        // The window opens 1280 wide and takes the tested width before the notebook opens, so the
        // workspace is laid out at that width.
        view.resize(width, 900);
        view.model()->selectNotebook(u"A"_s);
        QTRY_COMPARE(view.currentPane(), u"notebook"_s);
        QTRY_COMPARE(view.findChildren<MindSourceRow *>().size(), 1);
        QApplication::processEvents();
        QApplication::processEvents();
        QStringList cut;
        // These widgets keep their whole text as the accessible name and report the drawn one as
        // text(). A button named "Add sources" that reads "Add sour…" differs from its name and is
        // listed as cut.
        const auto check = [&cut](QWidget *widget, const QString &shown) {
            if (widget->isVisible() && shown != widget->accessibleName())
                cut.append(widget->objectName() + u": "_s + shown);
        };
        // findChildren goes by Qt's meta-object and dynamic_cast by the C++ type, so the cast
        // picks out the eliding kind whether or not that class has a meta-object of its own.
        for (QPushButton *push : view.findChildren<QPushButton *>()) {
            if (auto *button = dynamic_cast<MindElidingButton *>(push))
                check(button, button->text());
        }
        for (QLabel *plain : view.findChildren<QLabel *>()) {
            if (auto *label = dynamic_cast<MindElidingLabel *>(plain))
                check(label, label->text());
        }
        // A button known to be in the window must be in sight, so an empty list of cuts cannot
        // come from a window that shows nothing.
        QVERIFY(view.findChild<QPushButton *>(u"mind-mcp-agents-link"_s)->isVisible());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
    }

    // The window has its own dark look over the light desktop: the backdrop shows, the panes
    // made before they stood in it take its palette, and every text reads; the environment's
    // body colour reaches the panes' texts, unless it would not read there.
    void theWindowKeepsItsLookInTheLightSchemeAndFollowsTheBodyColour()
    {
        LightDesktopWindow window;
        QVERIFY(window.open());
        MindView &view = *window.view;
        view.model()->selectNotebook(u"A"_s);
        QTRY_COMPARE(view.currentPane(), u"notebook"_s);
        QTRY_COMPARE(view.findChildren<MindSourceRow *>().size(), 1);
        QApplication::processEvents();
        QApplication::processEvents();

        // Confirms that the desktop is light, without which the dark palette below would prove
        // nothing.
        QVERIFY(!AppearanceStore::shared().isDark());
        QVERIFY(view.backdrop()->isVisible());
        QCOMPARE(view.palette().color(QPalette::Window), MindTheme::lm3Page());
        QTRY_VERIFY(MindWindowDarkAppearance::isDark(&view));
        // The label is looked up anew at each call, as a change of look may rebuild the rows, and
        // ensurePolished() applies the style before the palette is read.
        const auto title = [&view] { return view.findChild<QLabel *>(u"mind-source-title"_s); };
        const auto ink = [&title] {
            title()->ensurePolished();
            return title()->palette().color(QPalette::WindowText);
        };
        QVERIFY(ink().lightnessF() > 0.8);
        const QList<TextContrast::Finding> low = TextContrast::below(view);
        for (const TextContrast::Finding &finding : low)
            qWarning("%s", qPrintable(TextContrast::describe(finding)));
        QVERIFY(low.isEmpty());

        MindEnvironmentLook look;
        look.bodyOverride = QColor(0xf5, 0xd0, 0x8a);
        // The provider holds a reference to the local look. A later change to that variable is
        // therefore seen by the window as soon as announce() is called, with no new provider.
        MindEnvironmentLook::setProvider([&look] { return look; });
        QTRY_COMPARE(view.palette().color(QPalette::WindowText), QColor(0xf5, 0xd0, 0x8a));
        QTRY_COMPARE(ink().name(), u"#f5d08a"_s);
        // Dark grey would vanish on the dark chrome: a readable ink is drawn in its place.
        look.bodyOverride = QColor(0x30, 0x30, 0x30);
        MindEnvironmentLookNotifier::shared().announce();
        // The test does not say which ink takes the place of the grey, only that the old one goes.
        // The contrast checks then judge the new one, against the page for a pane's text and
        // against the panel for the window's own.
        QTRY_VERIFY(ink().name() != u"#f5d08a"_s);
        QVERIFY(MindColorContrast::contrastRatio(ink(), MindTheme::lm3Page()) >= 4.5);
        QVERIFY(
            MindColorContrast::contrastRatio(view.palette().color(QPalette::WindowText), MindTheme::lm3Panel()) >= 4.5);

        // The canvas colour lies beneath the panes, in the backdrop and in the window's palette.
        look.bodyOverride.reset();
        look.backgroundOverride = QColor(0x12, 0x2a, 0x40);
        MindEnvironmentLookNotifier::shared().announce();
        QTRY_COMPARE(view.palette().color(QPalette::Window), QColor(0x12, 0x2a, 0x40));
        // Compared without a wait: once the palette has the new colour, the backdrop must have it
        // too.
        QCOMPARE(view.backdrop()->model().page, QColor(0x12, 0x2a, 0x40));
        QApplication::processEvents();
        QVERIFY(TextContrast::below(view).isEmpty());
        // The provider refers to a local of this test, so it is removed before that local goes.
        MindEnvironmentLook::setProvider({});
    }

    // The backdrop's drift holds while the library's grid scrolls, as it does for the notebook's
    // panes, and goes on once the grid rests.
    void theDriftHoldsWhileTheLibraryScrolls()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        QStringList ids;
        // Enough notebooks to make the grid taller than the window, so that there is something to
        // scroll.
        for (int i = 0; i < 80; ++i)
            ids << u"N%1"_s.arg(i);
        rig.library(ids);
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1280, 900);
        view.show();
        QTRY_VERIFY(!view.model()->loading());
        auto *grid = view.router()->libraryHome()->findChild<MindLibraryGridView *>();
        QVERIFY(grid);
        QScrollBar *bar = grid->cards()->verticalScrollBar();
        // A scroll bar clamps its value to its maximum, so there must be more than 100 to go
        // before the jump of 100 below.
        QTRY_VERIFY(bar->maximum() > 100);
        // The drift must be running first: one that had never begun would also seem to hold during
        // the scroll.
        QTRY_VERIFY(view.backdrop()->drift() > 0);

        bar->setValue(bar->value() + 100);
        // Read after the scroll and again after a turn of the loop, in which a drift that went on
        // could move. It must be equal then, and larger once the grid has come to rest.
        const double held = view.backdrop()->drift();
        QCoreApplication::processEvents();
        QCOMPARE(view.backdrop()->drift(), held);
        QTRY_VERIFY(view.backdrop()->drift() > held);
    }

    // The click shows the workspace at once and makes the studio on later turns, the reply fills
    // the sources column on a later turn: a second notebook chosen before those turns ran, or
    // between them, ends with only its own studio and sources.
    void aNotebookChosenBeforeTheOpenSettledShowsOnlyItself_data()
    {
        // The number says how many stages of opening A are let through before B is chosen. They
        // add up: a row with 2 goes through the first stage as well.
        QTest::addColumn<int>("slicesRun");
        QTest::newRow("none") << 0;
        QTest::newRow("studio made, not yet shown") << 1;
        QTest::newRow("studio shown") << 2;
        QTest::newRow("first notebook loaded") << 3;
    }
    // Opens A, lets the given number of stages run, chooses B and lets everything settle. Whatever
    // was still under way for A must leave neither a studio nor a source behind.
    void aNotebookChosenBeforeTheOpenSettledShowsOnlyItself()
    {
        QFETCH(int, slicesRun);
        TwoNotebooksWindow window;
        QVERIFY(window.start());
        MindView &view = *window.view;
        MindWindowModel *model = view.model();
        // Asked for before any notebook is open, and the same pane then serves A and B, so the
        // checks below show that it is refilled and not replaced.
        MindNotebookWorkspacePane *workspace = view.router()->workspace();

        // Both were seen open before: each opens at once, before its lock answers again.
        for (const QString &id : {u"A"_s, u"B"_s})
            window.rig.cache->setLastKnownLocked(id, false);
        model->selectNotebook(u"A"_s);
        // No wait here: with the lock known to be open, the click itself must switch the pane and
        // set the title, while the rest is still pending.
        QCOMPARE(view.currentPane(), u"notebook"_s);
        QCOMPARE(workspace->findChild<QLabel *>(u"mind-workspace-title"_s)->text(), u"Notebook A"_s);
        QVERIFY(workspace->refreshPending());
        // Follows A's studio without owning it, so the test can tell a deleted studio from one
        // that is merely hidden.
        QPointer<MindStudioView> first;
        if (slicesRun >= 1) {
            // The wait ends once the studio exists, which lets the row with 1 choose B before the
            // turn that shows the studio.
            QTRY_VERIFY(workspace->studio());
            first = workspace->studio();
            QCOMPARE(first->notebookID(), u"A"_s);
        }
        if (slicesRun >= 2) {
            QTRY_VERIFY(!workspace->refreshPending());
            QVERIFY(first->isVisibleTo(&view));
        }
        if (slicesRun >= 3) {
            QTRY_VERIFY(model->sources().size() == 1 && !model->busy());
            QTRY_COMPARE(workspace->sourcesColumn()->rows().size(), 1);
        }

        model->selectNotebook(u"B"_s);
        QCOMPARE(workspace->findChild<QLabel *>(u"mind-workspace-title"_s)->text(), u"Notebook B"_s);
        QTRY_VERIFY(!workspace->refreshPending());
        QTRY_VERIFY(model->sources().size() == 1 && !model->busy());
        // With 0 stages run, no studio of A was ever noted and this holds of itself. From 1 on it
        // says that A's studio was deleted.
        QVERIFY(first.isNull());
        const QList<MindStudioView *> studios = view.findChildren<MindStudioView *>();
        QCOMPARE(studios.size(), 1);
        QCOMPARE(studios.first(), workspace->studio());
        QCOMPARE(studios.first()->notebookID(), u"B"_s);
        QVERIFY(studios.first()->isVisibleTo(&view));
        QCOMPARE(model->sources().first().notebook_id, u"B"_s);
        // The sources column fills on a turn after the reply, from the notebook then open.
        QTRY_VERIFY(!workspace->refreshPending());
        const QList<MindSourceRow *> rows = workspace->sourcesColumn()->rows();
        QCOMPARE(rows.size(), 1);
        // B1 is the source the rig serves for B. A late reply for A, or a row left over from it,
        // would give another id or a second row.
        QCOMPARE(rows.first()->source().id, u"B1"_s);
    }

    // Behind an open notebook the library's grid is not rebuilt; it shows the list as it then is
    // once the library is back.
    void theLibraryHiddenBehindANotebookShowsTheNewListWhenBack()
    {
        TwoNotebooksWindow window;
        QVERIFY(window.start());
        MindView &view = *window.view;
        MindWindowModel *model = view.model();
        // Taken once and used to the end, so the new list has to arrive in this same model.
        QAbstractItemModel *cards = view.router()->libraryHome()->grid()->cards()->model();
        QTRY_VERIFY(cards->rowCount() >= 2);
        // The grid may hold cards that are not notebooks, such as the one for a new notebook, so
        // the later check compares with this count plus one and not with 3.
        const int rows = cards->rowCount();
        model->selectNotebook(u"A"_s);
        QTRY_VERIFY(model->sources().size() == 1 && !model->busy());

        const QJsonArray three {
            MindWindowRig::notebook(u"A"_s), MindWindowRig::notebook(u"B"_s), MindWindowRig::notebook(u"C"_s)};
        // From here on the service answers with three notebooks. The list is captured by value, so
        // the handler does not depend on the local variable.
        window.rig.fake.setHandler("GET", u"/v1/mind/notebooks"_s, [three](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, three}});
        });
        // The task is run to its end here, so the new count can be compared at once on the next
        // line.
        runTask(model->reload());
        QCOMPARE(model->notebooks().size(), 3);
        // Choosing no notebook leads back to the library. The grid must be up to date in the same
        // call, as none of the checks that follow waits.
        model->selectNotebook(std::nullopt);
        QCOMPARE(view.currentPane(), u"library"_s);
        QCOMPARE(cards->rowCount(), rows + 1);
        bool listed = false;
        // Every row is searched, since the place of the new card is not fixed, and by part of its
        // text, since a card may say more than the title.
        for (int row = 0; row < cards->rowCount(); ++row)
            listed = listed || cards->index(row, 0).data().toString().contains(u"Notebook C"_s);
        QVERIFY(listed);
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header. Without it the test class would have no meta-object to link with.
MURMELA_TEST_MAIN(TestMindView)
#include "tst_mindview.moc"
