#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/TextContrast.h"
#include "mind/ingest/MindAddSourcesSheetModel.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/sources/MindIntegrationPieces.h"
#include "mind/ui/sources/MindIntegrationsSection.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/ui/sources/MindSourceChecklist.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using Status = MindUploadQueueItem::Status;
using Channel = MindAddSourcesChannel;

using murmela::test::t;

// Listing and adding sources share this path, so a GET on it is a refresh of the titles and a POST
// is an upload, a paste or a single website.
const QString kSources = u"/v1/mind/notebooks/A/sources"_s;

// The presenter's side: its busy flag and error text, and what its two actions were asked.
struct Presenter
{
    bool busy = false;
    std::optional<QString> error;
    int completed = 0;
    int dismissed = 0;
    // How many completions had run when the sheet was dismissed.
    int completedAtDismiss = -1;

    // The callbacks capture this object by pointer, so it has to outlive the model that gets them
    // and must not be moved afterwards.
    MindAddSourcesBindings bindings()
    {
        MindAddSourcesBindings made;
        made.busy = [this] { return busy; };
        made.setBusy = [this](bool value) { busy = value; };
        made.errorMessage = [this] { return error; };
        made.setErrorMessage = [this](std::optional<QString> text) { error = std::move(text); };
        // The coroutine ends without suspending, so the model goes on at once after its completion
        // step.
        made.onComplete = [this]() -> QCoro::Task<void> {
            ++completed;
            co_return;
        };
        made.onDismiss = [this] {
            ++dismissed;
            completedAtDismiss = completed;
        };
        return made;
    }
};

// The multipart field `name` of a recorded upload.
QString formField(const RecordedRequest &request, const QString &name)
{
    // The blank line must follow the name directly, so a part with more header text after its
    // name, such as a file name, does not match. The value ends at the first carriage return, and
    // a field that is missing gives an empty string. The name goes into the pattern unescaped,
    // which is fine for the plain words used here.
    const QRegularExpression field(u"name=\""_s + name + u"\"\r\n\r\n([^\r]*)\r\n"_s);
    return field.match(QString::fromUtf8(request.body)).captured(1);
}

// The answer to an accepted upload. The source is still "processing" on the service, yet the
// upload queue counts the file as done once this answer is in.
QJsonObject sourceReply(const QString &id)
{
    return MindWindowRig::source(u"A"_s, id, u"processing"_s);
}

// A model over the rig with its waits recorded, never slept.
struct Sheet
{
    MindWindowRig rig;
    Presenter presenter;
    QTemporaryDir files;
    // Declared after the rig and the presenter, so it is destroyed before them; its bindings point
    // into the presenter.
    std::unique_ptr<MindAddSourcesSheetModel> model;
    // The waits between upload attempts. They are kept apart from the pauses below, which come
    // from the sheet's own closing delay, so a test can tell which of the two was asked for.
    QList<std::chrono::nanoseconds> retryWaits;
    QList<std::chrono::milliseconds> pauses;
    // Read at the moment of each network check, so a test can change it after the start.
    bool online = true;

    // Has to succeed before any other helper that uses the model, which is null until then. It
    // returns a bool because the QVERIFY macro needs a function without a result, so the callers
    // wrap the call. The notebook is set to A whatever the caller passed, since the routes and
    // paths here are for A.
    bool start(MindAddSourcesSetup setup = {})
    {
        if (!rig.start())
            return false;
        setup.notebookID = u"A"_s;
        model = std::make_unique<MindAddSourcesSheetModel>(setup, presenter.bindings());
        configure(*model);
        return true;
    }

    void configure(MindAddSourcesSheetModel &sheet)
    {
        sheet.setNetworkCheck([this] { return online; });
        MindUploadReliability::RetryEnvironment environment;
        // The wait is noted and ends at once, so a retry follows without delay and the test can
        // still check how long it would have been.
        environment.sleep = [this](std::chrono::nanoseconds wait) -> QCoro::Task<void> {
            retryWaits.append(wait);
            co_return;
        };
        // A constant in place of a random value, so the wait before a retry is the same in each
        // run.
        environment.jitter = [] { return 100'000'000.0; };
        sheet.setUploadEnvironment(environment);
        sheet.setPause([this](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            pauses.append(pause);
            co_return;
        });
    }

    // The file's name matters as much as its bytes: the upload sends it as the source's title,
    // which the tests use to tell requests apart.
    QString file(const QString &name, const QByteArray &bytes = "content")
    {
        QFile out(files.filePath(name));
        // A fixture that cannot be written ends the whole run, since a later upload failure would
        // point at the wrong cause. The file is closed when the function returns, so its bytes are
        // on disk before anything reads it.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write the fixture file");
        return out.fileName();
    }

    QStringList stage(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(file(name));
        // Staging runs to its end here, so the caller can start the upload directly afterwards.
        runTask(model->stageFiles({paths, std::nullopt}));
        return paths;
    }

    // In the order of arrival, which need not be the order of start: the bodies are spooled in parallel.
    QStringList sentTitles() const
    {
        QStringList titles;
        for (const RecordedRequest &request : rig.fake.requests("POST", kSources))
            titles.append(formField(request, u"title"_s));
        return titles;
    }
    // For tests with several files in flight. The unsorted list fits where a single file was sent.
    QStringList sentTitlesSorted() const
    {
        QStringList titles = sentTitles();
        titles.sort();
        return titles;
    }

    // In queue order, which is the order of staging, so a test can name the expected state file by
    // file.
    QList<Status> statuses() const
    {
        QList<Status> found;
        for (const MindUploadQueueItem &item : model->uploadQueueItems())
            found.append(item.status);
        return found;
    }
};

} // namespace

class TestMindAddSourcesSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The tests share one language store. The test that switches the language sets it back to
    // English at its end.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // Inside the sheet's dark look over a light desktop (a style sheet above the list, which cuts
    // Qt's palette off), the pages' list keeps the sheet's palette: its check boxes and scroll
    // bar are dark too, before and after its rows change.
    void thePagesListWearsTheSheetsPalette()
    {
        QPalette dark;
        // The grounds are dark and the inks white: (30, 30, 32) has a lightness of about 0.12 and
        // (44, 44, 48) of about 0.18.
        for (const auto &[role, colour] :
            {std::pair {QPalette::Window, QColor(30, 30, 32)}, {QPalette::Base, QColor(44, 44, 48)},
                {QPalette::Button, QColor(44, 44, 48)}, {QPalette::WindowText, QColor(Qt::white)},
                {QPalette::Text, QColor(Qt::white)}, {QPalette::ButtonText, QColor(Qt::white)}})
            dark.setColor(role, colour);
        QWidget sheet;
        sheet.setPalette(dark);
        sheet.setStyleSheet(QStringLiteral("QLabel { font-size: 12px; }"));
        auto *column = new QVBoxLayout(&sheet);
        auto *list = new MindSourceChecklist(60);
        column->addWidget(list);
        const auto entries = [](int count) {
            QList<MindSourceChecklist::Entry> made;
            for (int i = 0; i < count; ++i)
                made.append({u"https://example.org/%1"_s.arg(i), u"Page %1"_s.arg(i)});
            return made;
        };
        // Six rows come before the first look and nine after it, so both the first filling and a
        // later change of rows are checked.
        list->setEntries(entries(6), {});
        sheet.resize(320, 200);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Returns the class name and colour of each part that is too light, so a failure says
        // which widget lost the palette. An empty list means that the look is kept.
        const auto lightParts = [&] {
            QStringList light;
            QList<QWidget *> parts;
            for (QCheckBox *box : list->findChildren<QCheckBox *>())
                parts.append(box);
            // A hidden scroll bar is left out, since nobody sees its colours.
            for (QScrollBar *bar : list->findChildren<QScrollBar *>())
                if (bar->isVisible())
                    parts.append(bar);
            for (QWidget *part : parts) {
                // The limit lies well above the sheet's own grounds, at most about 0.18, and below
                // those of a light desktop.
                for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
                    if (part->palette().color(role).lightnessF() > 0.5)
                        light.append(QString::fromLatin1(part->metaObject()->className()) + u' '
                            + part->palette().color(role).name());
            }
            return light;
        };
        QStringList light = lightParts();
        QVERIFY2(light.isEmpty(), qPrintable(light.join(u", "_s)));
        list->setEntries(entries(9), {});
        // Lets the events posted for the new rows run before their palettes are read.
        QCoreApplication::processEvents();
        light = lightParts();
        QVERIFY2(light.isEmpty(), qPrintable(light.join(u", "_s)));
    }

    void theSheetOpensOnItsInitialChannelPasteAndQuery_data()
    {
        // The first three columns are what the sheet is given and the last three what is expected
        // of it. An empty optional means "not given", which differs from a given but blank text.
        QTest::addColumn<std::optional<Channel>>("initialChannel");
        QTest::addColumn<std::optional<QString>>("paste");
        QTest::addColumn<std::optional<QString>>("query");
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QString>("pasteText");
        QTest::addColumn<int>("searches");
        const std::optional<QString> none;
        QTest::newRow("nothing given: files")
            << std::optional<Channel>() << none << none << Channel::Files << QString() << 0;
        QTest::newRow("paste text keeps the channel")
            << std::optional(Channel::Websites) << std::optional(u"pasted words"_s) << none << Channel::Websites
            << u"pasted words"_s << 0;
        QTest::newRow("a query wins over the drive channel and searches once")
            << std::optional(Channel::Drive) << none << std::optional(u" solar panels "_s) << Channel::Discover
            << QString() << 1;
        QTest::newRow("blanks count as a query; the search sends nothing")
            << std::optional<Channel>() << none << std::optional(u"   "_s) << Channel::Discover << QString() << 0;
    }

    void theSheetOpensOnItsInitialChannelPasteAndQuery()
    {
        QFETCH(std::optional<Channel>, initialChannel);
        QFETCH(std::optional<QString>, paste);
        QFETCH(std::optional<QString>, query);
        MindWindowRig rig;
        QVERIFY(rig.start());
        // Showing the sheet refreshes the titles of the notebook's sources, so this list needs an
        // answer even though it is empty.
        rig.fake.addRoute("GET", kSources, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        rig.fake.addRoute("POST", u"/v1/mind/notebooks/A/research"_s,
            FakeResponse::json(200, QJsonObject {{u"query"_s, u"solar panels"_s}}));
        Presenter presenter;
        MindAddSourcesSetup setup {u"A"_s, u"Notebook A"_s, std::nullopt, initialChannel, paste, query, false};
        MindAddSourcesSheet sheet(setup, presenter.bindings());
        // Set before the sheet is shown, because showing it can start the search at once and the
        // search asks this check first.
        sheet.model()->setNetworkCheck([] { return true; });
        sheet.show();
        // Shown again: the appearance steps run once per presentation.
        sheet.hide();
        sheet.show();
        QTRY_VERIFY(!presenter.busy);
        QTEST(sheet.model()->channel(), "channel");
        QTEST(sheet.model()->pasteText(), "pasteText");
        QCOMPARE(sheet.findChild<QPlainTextEdit *>(u"mind-add-sources-paste-text"_s)->toPlainText(),
            sheet.model()->pasteText());
        // The model and the input field keep the query as it was given, with its outer spaces: "
        // solar panels " stays untrimmed in both.
        QCOMPARE(sheet.model()->researchQuery(), query.value_or(QString()));
        QCOMPARE(sheet.findChild<QLineEdit *>(u"mind-add-sources-discover-input"_s)->text(), query.value_or(QString()));
        QFETCH(int, searches);
        // Had the second showing run the appearance steps again, the row with " solar panels "
        // would count 2 here.
        QTRY_COMPARE(rig.fake.count("POST", u"/v1/mind/notebooks/A/research"_s), searches);
        // The flag follows whether a query was given, not whether a request went out: for the
        // blank query it is true with no search sent.
        QCOMPARE(sheet.model()->didAutoResearch(), query.has_value());
    }

    // The file dialogs opened from the sheet took the sheet's light inks over the desktop's
    // light ground: their labels could hardly be read. Each takes the sheet's dark look.
    void theFileDialogsReadOverTheirGround_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("files") << false;
        QTest::newRow("a folder") << true;
    }

    void theFileDialogsReadOverTheirGround()
    {
        QFETCH(bool, folder);
        Presenter presenter;
        MindAddSourcesSetup setup {
            u"A"_s, u"Notebook A"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
        MindAddSourcesSheet sheet(setup, presenter.bindings());
        // No service runs in this test, so the model is told that it is offline.
        sheet.model()->setNetworkCheck([] { return false; });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Two separate functions open the dialogs, so each needs its own row. Neither returns the
        // dialog; it is found as a child of the sheet.
        if (folder)
            mindChooseFolder(&sheet, u"Watch a folder"_s, QDir::homePath(), [](const QString &) {});
        else
            MindAddSourcesSheet::systemFileChooser(&sheet, [](const QStringList &) {});
        auto *dialog = sheet.findChild<QFileDialog *>();
        QVERIFY(dialog);
        // Colours are read once the dialog is on screen, when its children have their final
        // palette and style.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Checked on its own, because dark text on a light ground would pass the contrast check
        // below and still not be the sheet's look.
        QVERIFY(dialog->palette().color(QPalette::Window).lightnessF() < 0.5);
        const QList<TextContrast::Finding> low = TextContrast::below(*dialog);
        QStringList found;
        for (const TextContrast::Finding &finding : low)
            found.append(TextContrast::describe(finding));
        QVERIFY2(low.isEmpty(), qPrintable(found.join(u'\n')));
        // The dialog is closed while the sheet, its parent, still exists.
        dialog->reject();
    }

    void aFileNamedLikeASourceGetsTheIndexedBadge()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        // This title is "  Report.PDF " with a line break and must match "report.pdf", so outer
        // white space and case do not count. The second title, "notes", must not match "notes.md":
        // the extension is part of the comparison.
        QJsonObject same = MindWindowRig::source(u"A"_s, u"s1"_s);
        same.insert(u"title"_s, u"  Report.PDF \n"_s);
        QJsonObject stem = MindWindowRig::source(u"A"_s, u"s2"_s);
        stem.insert(u"title"_s, u"notes"_s);
        rig.fake.addRoute(
            "GET", kSources, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {same, stem}}}));
        Presenter presenter;
        MindAddSourcesSheet sheet({u"A"_s, u"Notebook A"_s, {}, {}, {}, {}, false}, presenter.bindings());
        QTemporaryDir dir;
        QStringList chosen;
        for (const QString &name : {u"report.pdf"_s, u"notes.md"_s}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            chosen.append(file.fileName());
        }
        int asked = 0;
        // The chooser answers inside the call, so the click has already asked once and handed over
        // both files when it returns.
        sheet.setFileChooser([&](QWidget *, std::function<void(QStringList)> done) {
            ++asked;
            done(chosen);
        });
        sheet.show();
        sheet.findChild<QPushButton *>(u"mind-add-sources-dropzone"_s)->click();
        QCOMPARE(asked, 1);
        // The titles come over the network after the files are staged, so the count reaches 1 some
        // time after the click.
        QTRY_COMPARE(sheet.model()->stagedFilesIndexedCount(), 1);
        QVERIFY(sheet.model()->isIndexed(chosen.at(0)));
        QVERIFY(!sheet.model()->isIndexed(chosen.at(1)));
        const auto badges = sheet.findChildren<QLabel *>(u"mind-add-sources-indexed-badge"_s);
        QCOMPARE(badges.size(), 1);
        // The badge sits in the row of its file, which carries the full path as a property; this
        // shows that the right row has it.
        QCOMPARE(badges.constFirst()->parentWidget()->property("path").toString(), chosen.at(0));
        QCOMPARE(badges.constFirst()->text(), uiCountText(u"mind.dedup.preflightIndexed", 1));
        auto *hint = sheet.findChild<QLabel *>(u"mind-dedup-preflight-hint"_s);
        QVERIFY(hint->isVisible());
        // The policy follows the picker at once, and so does its hint.
        sheet.findChild<QPushButton *>(u"mind-dedup-policy-replace"_s)->click();
        QCOMPARE(sheet.model()->fileDedupPolicy(), MindDedupPolicy::replace);
        const auto labels = sheet.findChild<QWidget *>(u"mind-dedup-options-view"_s)->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
            [](const QLabel *label) { return label->text() == t(u"mind.dedup.replaceHint"); }));
        // The button counts 2: a file that is already indexed stays selected for upload, and the
        // policy decides what becomes of it.
        QCOMPARE(sheet.findChild<QPushButton *>(u"mind-add-sources-upload-staged"_s)->text(),
            AppLanguageStore::fillPlaceholders(t(u"mind.folderPreview.uploadSelected"), {u"2"_s}));
        // A later refresh that fails keeps the titles it had.
        rig.fake.setHandler(
            "GET", kSources, [](const RecordedRequest &) { return FakeResponse::json(500, QJsonObject {}); });
        const int lists = rig.fake.count("GET", kSources);
        runTask(sheet.model()->refreshIndexedSourceTitles());
        // The extra request proves that the refresh really asked the service, so the unchanged
        // count below comes from the kept titles and not from a skipped refresh.
        QCOMPARE(rig.fake.count("GET", kSources), lists + 1);
        QCOMPARE(sheet.model()->stagedFilesIndexedCount(), 1);
        // Signed out: the staging goes on, nothing is asked and the upload reports the sign-in.
        rig.host.token.reset();
        runTask(sheet.model()->uploadStagedFiles());
        QCOMPARE(rig.fake.count("POST", kSources), 0);
        QCOMPARE(presenter.error, std::optional(t(u"mind.signInRequired")));
    }

    void theOfflineGuardSaysReadOnlyAndSendsNothing_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("online");
        // One cause per row: the first notebook is read-only with the network up, the second can
        // be edited with the network down. Both have to end in the same message.
        QTest::newRow("read-only notebook") << true << true;
        QTest::newRow("network down") << false << false;
    }

    void theOfflineGuardSaysReadOnlyAndSendsNothing()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, online);
        MindWindowRig rig;
        QVERIFY(rig.start());
        Presenter presenter;
        MindAddSourcesSheet sheet(
            {u"A"_s, u"Notebook A"_s, {}, std::optional(Channel::Paste), {}, {}, readOnly}, presenter.bindings());
        // Replaces the real check, so the result does not depend on the network of the machine
        // that runs the test.
        sheet.model()->setNetworkCheck([online] { return online; });
        sheet.show();
        sheet.model()->setPasteText(u"a thought"_s);
        auto *add = sheet.findChild<QPushButton *>(u"mind-add-sources-paste-add"_s);
        // The controls look only at the read-only state; offline they stay and the guard reports.
        QCOMPARE(add->isEnabled(), !readOnly);
        QCOMPARE(sheet.findChild<QWidget *>(u"mind-add-sources-channels"_s)->isEnabled(), !readOnly);
        QCOMPARE(sheet.findChild<QWidget *>(u"mind-add-sources-offline"_s)->isVisible(), readOnly);
        // The actions are called on the model directly, past the disabled controls, so the guard
        // itself is tested in the read-only row too.
        runTask(sheet.model()->addPaste());
        runTask(sheet.model()->runResearch());
        // The path need not exist, since the guard stops the call before the file gets into the
        // queue.
        runTask(sheet.model()->uploadFiles({u"/tmp/x"_s}));
        QCOMPARE(presenter.error, std::optional(t(u"mind.offlineReadOnly")));
        auto *error = sheet.findChild<QLabel *>(u"mind-add-sources-error"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), t(u"mind.offlineReadOnly"));
        // The banners read on their tint (WCAG AA).
        for (QWidget *banner :
            {static_cast<QWidget *>(error), sheet.findChild<QWidget *>(u"mind-add-sources-offline"_s)}) {
            // An empty list means that the texts on the banner have enough contrast; otherwise the
            // first finding is printed.
            const QList<TextContrast::Finding> poor = TextContrast::below(*banner);
            QVERIFY2(poor.isEmpty(), qPrintable(poor.isEmpty() ? QString() : TextContrast::describe(poor.first())));
        }
        // Asked without a method or path, so it covers any request and not just the three actions
        // above.
        QVERIFY(rig.fake.requests().isEmpty());
        QVERIFY(sheet.model()->uploadQueueItems().isEmpty());
        // A refused action must not leave the busy flag set, which would keep the presenter
        // waiting for work that never began.
        QVERIFY(!presenter.busy);
    }

    void fiveFilesGoThreeAtOnceRefilledInOrder()
    {
        Sheet s;
        QVERIFY(s.start());
        s.rig.fake.addRoute("GET", kSources, FakeResponse::json(200, QJsonObject {}));
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"new"_s)));
        s.stage({u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s, u"5.txt"_s});
        // Another policy than the one used elsewhere, so the "dedup" value checked at the end
        // shows that the choice reaches the request.
        s.model->setFileDedupPolicy(MindDedupPolicy::replace);
        // The answers are held before the upload starts; otherwise the first ones could come back
        // before the test has counted them.
        s.rig.fake.holdResponses();
        // Detached, because waiting for the upload here would never end: its answers come when
        // this test releases them.
        detach(s.model->uploadStagedFiles(), u"test"_s);
        QTRY_COMPARE(s.rig.fake.heldCount(), 3);
        // Which of the three arrives first is not fixed, so the titles are compared sorted. The
        // states below are in queue order and need no sorting.
        QCOMPARE(s.sentTitlesSorted(), (QStringList {u"1.txt"_s, u"2.txt"_s, u"3.txt"_s}));
        QCOMPARE(s.statuses(),
            (QList {Status::uploading, Status::uploading, Status::uploading, Status::pending, Status::pending}));
        QVERIFY(s.presenter.busy);
        // One answer comes: the fourth file starts, still three at once, and the fifth waits.
        s.rig.fake.releaseHeldFrom(2);
        QTRY_COMPARE(s.rig.fake.heldCount(), 3);
        QCOMPARE(s.sentTitlesSorted(), (QStringList {u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s}));
        QCOMPARE(s.statuses().constLast(), Status::pending);
        // From here on the answers are no longer kept back. The fifth file starts after this and
        // has to get its answer too, or the busy flag would never fall.
        s.rig.fake.releaseHeld();
        QTRY_VERIFY(!s.presenter.busy);
        QCOMPARE(s.sentTitlesSorted(), (QStringList {u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s, u"5.txt"_s}));
        for (const RecordedRequest &request : s.rig.fake.requests("POST", kSources)) {
            QCOMPARE(request.query.queryItemValue(u"dedup"_s), u"replace"_s);
            QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary=Murmela-"));
            // A text file goes as "file"; the audio recording in the retry test goes as "audio".
            QCOMPARE(formField(request, u"type"_s), u"file"_s);
        }
    }

    void aRetriedFileShowsRetryingThenDone()
    {
        Sheet s;
        QVERIFY(s.start());
        // Two answers for one path are used in order: the first attempt gets the 503 and the
        // second the 201.
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(503, QJsonObject {{u"error"_s, u"busy"_s}}));
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"s9"_s)));
        s.stage({u"talk.m4a"_s});
        QList<MindUploadQueueItem> seen;
        // The retrying state is gone by the time the upload returns, so the first queue item is
        // copied at each change and the copies are searched afterwards.
        connect(s.model.get(), &MindAddSourcesSheetModel::changed, this, [&] {
            // The queue is empty before the upload, and again after a full success has cleared it,
            // and taking the first item of an empty list is not allowed.
            if (!s.model->uploadQueueItems().isEmpty())
                seen.append(s.model->uploadQueueItems().constFirst());
        });
        runTask(s.model->uploadStagedFiles());
        QCOMPARE(s.rig.fake.count("POST", kSources), 2);
        QCOMPARE(formField(s.rig.fake.requests("POST", kSources).constFirst(), u"type"_s), u"audio"_s);
        const auto retrying = std::find_if(seen.cbegin(), seen.cend(),
            [](const MindUploadQueueItem &item) { return item.status == Status::retrying; });
        QVERIFY(retrying != seen.cend());
        // While it waits, the row already shows the number of the attempt to come: 2 after one
        // failure. The progress is put at 30 meanwhile.
        QCOMPARE(retrying->progress, 30);
        QCOMPARE(retrying->attempt, 2);
        // The clearing of the queue is not recorded, so the last copy is the file in its finished
        // state.
        QCOMPARE(seen.constLast().status, Status::done);
        QCOMPARE(seen.constLast().sourceID, std::optional(u"s9"_s));
        QCOMPARE(seen.constLast().progress, 100);
        // One retry makes one wait. It must lie between 600 and 800 milliseconds, jitter included.
        QCOMPARE(s.retryWaits.size(), 1);
        QVERIFY(s.retryWaits.constFirst() >= std::chrono::milliseconds(600));
        QVERIFY(s.retryWaits.constFirst() <= std::chrono::milliseconds(800));
    }

    void aRefusedFileFailsAfterOneAttempt()
    {
        Sheet s;
        QVERIFY(s.start());
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"ok"_s)));
        // The answer depends on the title, not on the order of arrival, since the three files
        // travel at the same time.
        s.rig.fake.setHandler("POST", kSources, [](const RecordedRequest &request) {
            if (formField(request, u"title"_s) == u"bad.txt")
                return FakeResponse::json(400, QJsonObject {{u"error"_s, u"unsupported layout"_s}});
            return FakeResponse::json(201, sourceReply(u"ok"_s));
        });
        s.stage({u"a.txt"_s, u"bad.txt"_s, u"c.txt"_s});
        runTask(s.model->uploadStagedFiles());
        QCOMPARE(s.rig.fake.count("POST", kSources), 3);
        // The refused file stands between two good ones and must not stop either of them.
        QCOMPARE(s.statuses(), (QList {Status::done, Status::error, Status::done}));
        // The service's own words ("unsupported layout") are the log's; the row says it in a sentence.
        const QString refused = t(u"mind.error.refused");
        QCOMPARE(s.model->uploadQueueItems().at(1).error, std::optional(refused));
        // A 400 is final: one attempt and no wait, unlike the 503, which is tried again.
        QCOMPARE(s.model->uploadQueueItems().at(1).attempt, 1);
        // The summary takes the numbers done, failed and cancelled, here 2, 1 and 0, and the
        // reason of the failed file follows after the dash.
        QCOMPARE(s.presenter.error, std::optional(*MindUploadReliability::batchSummary(2, 1, 0) + u" — "_s + refused));
        // After a partial failure all three files stay staged, the two finished ones too, and the
        // sheet stays open so that the user can press upload again.
        QCOMPARE(s.model->stagedFiles().size(), 3);
        // The completion still runs, once for the batch and not per file, because two sources were
        // added.
        QCOMPARE(s.presenter.completed, 1);
        QCOMPARE(s.presenter.dismissed, 0);
        QVERIFY(s.retryWaits.isEmpty());
    }

    void cancellingWithThreeInFlightCancelsTheTwoWaiting()
    {
        Sheet s;
        QVERIFY(s.start());
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"ok"_s)));
        s.stage({u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s, u"5.txt"_s});
        s.rig.fake.holdResponses();
        detach(s.model->uploadStagedFiles(), u"test"_s);
        // Cancelling has to wait until three requests are really under way, or the split between
        // finished and cancelled files would vary from run to run.
        QTRY_COMPARE(s.rig.fake.heldCount(), 3);
        // Cancelling stops new files from starting and leaves the running requests alone: the
        // three in flight still end as done when their answers come.
        s.model->cancelUpload();
        QVERIFY(s.model->uploadCancelRequested());
        s.rig.fake.releaseHeld();
        QTRY_VERIFY(!s.presenter.busy);
        QCOMPARE(s.rig.fake.count("POST", kSources), 3);
        QCOMPARE(
            s.statuses(), (QList {Status::done, Status::done, Status::done, Status::cancelled, Status::cancelled}));
        // Three done, none failed and two cancelled. A cancelled file is not counted as a failure.
        QCOMPARE(s.presenter.error, MindUploadReliability::batchSummary(3, 0, 2));
        QCOMPARE(s.presenter.dismissed, 0);
        // The request to cancel ends with its batch, so it does not carry over to the next upload.
        QVERIFY(!s.model->uploadCancelRequested());
    }

    void aFullSuccessClosesTheSheetAfterThePause()
    {
        Sheet s;
        QVERIFY(s.start());
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"ok"_s)));
        s.stage({u"a.txt"_s, u"b.txt"_s});
        // Left from an earlier try; a batch that succeeds has to clear it.
        s.presenter.error = u"an old failure"_s;
        runTask(s.model->uploadStagedFiles());
        QCOMPARE(s.presenter.error, std::nullopt);
        // One pause of 800 milliseconds was asked for. It is recorded and not waited for, so the
        // test stays fast.
        QCOMPARE(s.pauses, (QList<std::chrono::milliseconds> {std::chrono::milliseconds(800)}));
        QCOMPARE(s.presenter.completed, 1);
        QCOMPARE(s.presenter.dismissed, 1);
        // The value 1 shows the order: the completion had run before the sheet was dismissed. The
        // other order would leave 0 here.
        QCOMPARE(s.presenter.completedAtDismiss, 1);
        // After a full success nothing is left over that a later upload could send again.
        QVERIFY(s.model->stagedFiles().isEmpty());
        QVERIFY(s.model->uploadQueueItems().isEmpty());
        QVERIFY(!s.presenter.busy);
    }

    void pressingUploadAgainSendsOnlyTheFilesThatFailed()
    {
        Sheet s;
        QVERIFY(s.start());
        int refusals = 1;
        s.rig.fake.setHandler("POST", kSources, [&](const RecordedRequest &request) {
            // The counter goes down just for b.txt, since the title is tested first. Its first try
            // finds 1 and is refused, its second finds 0 and is accepted.
            if (formField(request, u"title"_s) == u"b.txt" && refusals-- > 0)
                return FakeResponse::json(400, QJsonObject {{u"error"_s, u"try later"_s}});
            return FakeResponse::json(201, sourceReply(formField(request, u"title"_s)));
        });
        s.stage({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
        s.model->setFileDedupPolicy(MindDedupPolicy::allow);
        runTask(s.model->uploadStagedFiles());
        QCOMPARE(s.statuses(), (QList {Status::done, Status::error, Status::done}));
        // The first round is forgotten here, so the titles below are those of the second press
        // alone.
        s.rig.fake.clearRequests();
        runTask(s.model->uploadStagedFiles());
        // Only the failed file goes again; the others would become duplicate sources under "allow".
        QCOMPARE(s.sentTitles(), QStringList {u"b.txt"_s});
        // The first press left a failure and kept the sheet open; the second leaves none and
        // closes it.
        QCOMPARE(s.presenter.dismissed, 1);
        QCOMPARE(s.presenter.error, std::nullopt);
    }

    void aFileNameCannotBreakTheMultipartHeader()
    {
        Sheet s;
        QVERIFY(s.start());
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"ok"_s)));
        // The name has quotes and a line break, which Unix file systems allow. Written as it is, a
        // quote would end the file name in the header and the line break would start a header line
        // of its own.
        s.stage({u"say \"hi\"\nX-Evil: 1.txt"_s});
        runTask(s.model->uploadStagedFiles());
        const QByteArray body = s.rig.fake.requests("POST", kSources).constFirst().body;
        // Each quote becomes %22 and the line break %0A, while the blanks and the colon stay as
        // they are, so the name remains one quoted value.
        QVERIFY(body.contains("filename=\"say %22hi%22%0AX-Evil: 1.txt\""));
    }

    void theWebsiteRequestsCarryTheTrimmedAddressAndTheChosenPages()
    {
        Sheet s;
        QVERIFY(s.start());
        const QString base = u"/v1/mind/notebooks/A/sources/"_s;
        // The last argument is the service's own suggestion of whether the page should be taken,
        // and the model's first selection comes from it.
        auto page = [](const QString &url, const QString &title, bool selected) {
            return QJsonObject {{u"url"_s, url}, {u"title"_s, title}, {u"source"_s, u"sitemap"_s},
                {u"page_type"_s, u"article"_s}, {u"quality_hint"_s, 0.5}, {u"selected"_s, selected}};
        };
        s.rig.fake.addRoute("POST", base + u"site-analyze"_s,
            FakeResponse::json(200,
                QJsonObject {{u"base"_s, u"https://example.com"_s}, {u"host"_s, u"example.com"_s},
                    {u"phase"_s, u"done"_s}, {u"sitemap_found"_s, true},
                    {u"pages"_s,
                        QJsonArray {page(u"https://example.com/a"_s, u"A"_s, true),
                            page(u"https://example.com/b"_s, QString(), false),
                            page(u"https://example.com/c"_s, u"C"_s, true)}},
                    {u"discovered"_s, 40}, {u"max_ingest"_s, 25}}));
        s.rig.fake.addRoute("POST", base + u"site-ingest"_s, FakeResponse::json(200, QJsonObject {{u"count"_s, 2}}));
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"w"_s)));
        // The blanks and the line break around the address must not reach the service; both
        // requests below carry it trimmed.
        s.model->setWebsiteURL(u"  https://example.com \n"_s);
        runTask(s.model->analyzeWebsite());
        QCOMPARE(s.rig.fake.requests("POST", base + u"site-analyze"_s).constFirst().jsonBody(),
            (QJsonObject {{u"base_url"_s, u"https://example.com"_s}}));
        // Pages a and c came with the flag set and b without it. The next two calls add b and drop
        // a, which leaves b and c to be sent.
        QCOMPARE(s.model->siteSelected(), (QSet {u"https://example.com/a"_s, u"https://example.com/c"_s}));
        s.model->setSitePageSelected(u"https://example.com/b"_s, true);
        s.model->setSitePageSelected(u"https://example.com/a"_s, false);
        runTask(s.model->ingestSelectedSitePages());
        // Copied out, because the list of requests is a temporary that ends with this statement.
        const RecordedRequest ingest = s.rig.fake.requests("POST", base + u"site-ingest"_s).constFirst();
        QCOMPARE(ingest.jsonBody(),
            (QJsonObject {{u"base_url"_s, u"https://example.com"_s},
                {u"urls"_s, QJsonArray {u"https://example.com/b"_s, u"https://example.com/c"_s}},
                {u"skip_analyze"_s, true}}));
        // After the pages are added the website part is empty again, both the analysis and the
        // address.
        QCOMPARE(s.model->siteAnalysis(), std::nullopt);
        QCOMPARE(s.model->websiteURL(), QString());
        QCOMPARE(s.presenter.completed, 1);

        // The address is trimmed but its case is kept, and since there is no better name it is the
        // title as well.
        s.model->setWebsiteURL(u" HTTPS://Example.com/Post "_s);
        runTask(s.model->addWebsite());
        QCOMPARE(s.rig.fake.requests("POST", kSources).constFirst().jsonBody(),
            (QJsonObject {{u"type"_s, u"url"_s}, {u"title"_s, u"HTTPS://Example.com/Post"_s},
                {u"url"_s, u"HTTPS://Example.com/Post"_s}}));
        QCOMPARE(s.presenter.completed, 2);
        QVERIFY(!s.presenter.busy);
    }

    void pasteAndResearchSendWhatTheUserGave()
    {
        Sheet s;
        QVERIFY(s.start());
        const QString research = u"/v1/mind/notebooks/A/research"_s;
        auto hit = [](int n) {
            return QJsonObject {{u"url"_s, u"https://r.example/%1"_s.arg(n)}, {u"title"_s, u"Hit %1"_s.arg(n)}};
        };
        // Five hits come back, as many as the request asks for, so the test can tell the
        // preselected ones from the rest.
        s.rig.fake.addRoute("POST", research,
            FakeResponse::json(200,
                QJsonObject {{u"query"_s, u"heat pumps"_s},
                    {u"results"_s, QJsonArray {hit(1), hit(2), hit(3), hit(4), hit(5)}}}));
        s.rig.fake.addRoute("POST", research + u"/ingest"_s, FakeResponse::json(200, QJsonObject {{u"count"_s, 2}}));
        // The two routes answer in order: the first paste is accepted, the second meets the 500.
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"p"_s)));
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));

        // White space around the text is removed before it is sent. A paste has no title of its
        // own, so it gets the one for untitled sources in the current language.
        s.model->setPasteText(u"\n  Notes from the call  \n"_s);
        runTask(s.model->addPaste());
        QCOMPARE(s.rig.fake.requests("POST", kSources).constFirst().jsonBody(),
            (QJsonObject {{u"type"_s, u"text"_s}, {u"title"_s, t(u"mind.untitledSource")},
                {u"text"_s, u"Notes from the call"_s}}));
        QCOMPARE(s.model->pasteText(), QString());
        s.model->setPasteText(u"kept on failure"_s);
        runTask(s.model->addPaste());
        QCOMPARE(s.presenter.error, std::optional(t(u"mind.error.service")));
        // The field is emptied only after a success, so a failure does not cost the user the text.
        // The number of completions stays at 1 as well.
        QCOMPARE(s.model->pasteText(), u"kept on failure"_s);
        QCOMPARE(s.presenter.completed, 1);

        s.model->setResearchQuery(u"  heat pumps "_s);
        runTask(s.model->runResearch());
        QCOMPARE(s.rig.fake.requests("POST", research).constFirst().jsonBody(),
            (QJsonObject {{u"query"_s, u"heat pumps"_s}, {u"max_results"_s, 5}}));
        QCOMPARE(s.model->researchHits().size(), 5);
        // The first three of the five hits are selected from the start, and the user changes the
        // selection from there.
        QCOMPARE(s.model->researchSelected(),
            (QSet {u"https://r.example/1"_s, u"https://r.example/2"_s, u"https://r.example/3"_s}));
        // The failed paste left its message in the presenter, and the search that succeeded has
        // cleared it.
        QCOMPARE(s.presenter.error, std::nullopt);
        s.model->setResearchHitSelected(u"https://r.example/1"_s, false);
        // From hits 1, 2 and 3, taking out 1 and adding 5 leaves 2, 3 and 5. They are sent in the
        // order of the hits, although the selection is a set without an order.
        s.model->setResearchHitSelected(u"https://r.example/5"_s, true);
        runTask(s.model->ingestResearch());
        const RecordedRequest ingest = s.rig.fake.requests("POST", research + u"/ingest"_s).constFirst();
        QCOMPARE(ingest.jsonBody(),
            (QJsonObject {
                {u"urls"_s, QJsonArray {u"https://r.example/2"_s, u"https://r.example/3"_s, u"https://r.example/5"_s}},
                {u"titles"_s, QJsonObject {}}, {u"auto_briefing"_s, false}}));
        // The raw bytes are checked as well: the empty titles have to be written out as an object
        // and not left out or sent as null.
        QVERIFY(ingest.body.contains(R"("titles":{})"));
        QVERIFY(s.model->researchHits().isEmpty());
        // The hits go after they are added, while the query stays in the field just as it was
        // typed, outer blanks included.
        QCOMPARE(s.model->researchQuery(), u"  heat pumps "_s);
        QCOMPARE(s.presenter.completed, 2);
    }

    // What is typed into the paste field is on disk at once (read by a second instance, as the next
    // launch after a kill reads it), comes back when the notebook's sheet opens again, and goes
    // once the service has it.
    void thePastedTextOutlivesAKillUntilItIsAdded()
    {
        Sheet s;
        QVERIFY(s.start());
        s.rig.fake.addRoute("POST", kSources, FakeResponse::json(201, sourceReply(u"p"_s)));
        // The key is made from the notebook's id, so a draft belongs to one notebook.
        const QString key = MindAddSourcesSheetModel::pasteDraftKey(u"A"_s);
        s.model->setPasteText(u"first words"_s);
        // A second change right after the first: the stored draft has to follow the latest text
        // and not stay at the first one.
        s.model->setPasteText(u"first words, then more"_s);
        QTRY_COMPARE(UserDefaults().stringValue(key), u"first words, then more"_s);

        MindAddSourcesSetup setup;
        setup.notebookID = u"A"_s;
        // Released as the sheet releases its model: their appearance's title refresh is still on
        // its way, and a model on the stack would be gone under it.
        QPointer reopened = new MindAddSourcesSheetModel(setup, s.presenter.bindings());
        reopened->appear();
        // The new model was given no text, so what it shows can only come from the stored draft.
        QCOMPARE(reopened->pasteText(), u"first words, then more"_s);
        // A text given by the caller goes before the stored draft, which still holds other words
        // at this point.
        setup.initialPasteText = u"a preset"_s;
        QPointer preset = new MindAddSourcesSheetModel(setup, s.presenter.bindings());
        preset->appear();
        QCOMPARE(preset->pasteText(), u"a preset"_s);
        reopened->release();
        preset->release();
        // Releasing does not delete a model at once, since its refresh may still be running. The
        // pointers turn null when the objects are really gone.
        QTRY_VERIFY(!reopened && !preset);

        runTask(s.model->addPaste());
        // Just the paste made here was sent; opening the sheet again brings a draft back without
        // adding it.
        QCOMPARE(s.rig.fake.requests("POST", kSources).size(), 1);
        // The key itself is gone, which is more than an empty text stored under it.
        QTRY_VERIFY(!UserDefaults().contains(key));
    }

    // A field set through accessibility, as a screen reader sets it, is the model's and enables
    // its action.
    void aFieldSetThroughAccessibilityIsTheModels_data()
    {
        // The last column says which property of the model the field feeds: the website address if
        // true, the research query if false.
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("website");
        QTest::newRow("website address") << Channel::Websites << u"mind-add-sources-website-url"_s
                                         << u"mind-add-sources-site-analyze"_s << true;
        QTest::newRow("research query") << Channel::Websites << u"mind-add-sources-research-query"_s
                                        << u"mind-add-sources-research-search"_s << false;
        // The sheet opens on the files channel here while the field belongs to the search, so the
        // field has to work without its page being the current one.
        QTest::newRow("discover query") << Channel::Files << u"mind-add-sources-discover-input"_s
                                        << u"mind-add-sources-discover-search"_s << false;
    }

    void aFieldSetThroughAccessibilityIsTheModels()
    {
        QFETCH(Channel, channel);
        QFETCH(QString, field);
        QFETCH(QString, action);
        QFETCH(bool, website);
        MindWindowRig rig;
        QVERIFY(rig.start());
        Presenter presenter;
        MindAddSourcesSheet sheet(
            {u"A"_s, u"Notebook A"_s, {}, std::optional(channel), {}, {}, false}, presenter.bindings());
        sheet.model()->setNetworkCheck([] { return true; });
        sheet.show();
        auto *edit = sheet.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        // This sets the text without key presses. A line edit then reports a changed text but not
        // an edited one, so a sheet that listened just for typing would miss it.
        QAccessible::queryAccessibleInterface(edit)->setText(QAccessible::Value, u"heat pumps"_s);
        // The research field and the discover field both feed the one research query, so the flag
        // is enough to pick the value.
        QCOMPARE(website ? sheet.model()->websiteURL() : sheet.model()->researchQuery(), u"heat pumps"_s);
        auto *button = sheet.findChild<QAbstractButton *>(action);
        QVERIFY(button);
        // The action is off while its field is blank, so being enabled shows that the new text
        // reached the controls and not just the model.
        QVERIFY(button->isEnabled());
    }

    void aNewLanguageRedrawsTheSheetAndKeepsWhatWasTyped()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        Presenter presenter;
        MindAddSourcesSheet sheet(
            {u"A"_s, u"Notebook A"_s, {}, std::optional(Channel::Paste), {}, {}, false}, presenter.bindings());
        // A plain label is enough here: the sheet has to carry over the widget it was given,
        // whatever is inside.
        auto *section = new QLabel(u"integrations"_s);
        sheet.setIntegrationsSection(section);
        sheet.show();
        sheet.model()->setPasteText(u"typed before"_s);
        const QString english = sheet.findChild<QLabel *>(u"mind-add-sources-title"_s)->text();
        AppLanguageStore::shared().setLanguage(AppLanguage::De, false);
        // Looked up after the switch, so this is the text in the new language.
        const QString german = t(u"mind.addSources.title");
        QCOMPARE(sheet.findChild<QLabel *>(u"mind-add-sources-title"_s)->text(), german);
        // Without this the check above would also pass for a title that reads the same in both
        // languages.
        QVERIFY(german != english);
        QCOMPARE(sheet.findChild<QPlainTextEdit *>(u"mind-add-sources-paste-text"_s)->toPlainText(), u"typed before"_s);
        // It is the same widget as before and not a new one, so its state outlives the redrawing.
        // The next check shows that it also sits in the sheet's container for integrations.
        QCOMPARE(sheet.integrationsSection(), section);
        QVERIFY(sheet.findChild<QWidget *>(u"mind-add-sources-integrations"_s)->isAncestorOf(section));
        // The language store is shared by the whole run, and the tests after this one expect
        // English.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }

    void theSourcesColumnOpensTheSheetAndItClosesOnDismiss()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s, u"B"_s});
        rig.fake.addRoute("GET", kSources, FakeResponse::json(200, QJsonObject {}));
        MindView view(new MindWindowModel(rig.stores()));
        view.show();
        view.model()->selectNotebook(u"A"_s);
        // Waits until the notebook's sources are there, so the click below meets a window with a
        // notebook open.
        QTRY_COMPARE(view.model()->sources().size(), 1);
        QVERIFY(!view.addSourcesSheet());
        auto *add = view.findChild<QPushButton *>(u"mind-sources-add-cta"_s);
        QVERIFY(add);
        add->click();
        // The sheet appears through the event loop after the click, so it is waited for.
        QTRY_VERIFY(view.addSourcesSheet());
        MindAddSourcesSheet *sheet = view.addSourcesSheet();
        // The sheet takes its notebook from the window's selection; nothing in this test hands it
        // over.
        QCOMPARE(sheet->model()->setup().notebookID, u"A"_s);
        QCOMPARE(sheet->model()->setup().notebookTitle, u"Notebook A"_s);
        QVERIFY(sheet->isVisible());
        // The sheet holds the integrations of its notebook, and the drive channel the folder picker,
        // which is not repeated among the integrations.
        auto *integrations = sheet->findChild<MindIntegrationsSection *>();
        QVERIFY(integrations);
        QCOMPARE(integrations->notebookID(), std::optional<QString>(u"A"_s));
        QVERIFY(integrations->notionPane() && integrations->accessPane());
        QVERIFY(integrations->folderPane() && integrations->folderPane()->isHidden());
        const auto pickers = sheet->findChildren<MindSourcePickerView *>();
        // One picker is the hidden one of the integrations, and the other has to lie outside them,
        // in the sheet itself.
        QCOMPARE(pickers.size(), 2);
        QVERIFY(std::any_of(pickers.begin(), pickers.end(), [&](MindSourcePickerView *picker) {
            return picker != integrations->folderPane() && !integrations->isAncestorOf(picker);
        }));
        // Turns null when the sheet is deleted. The plain pointer must not be used after the
        // close, since the deletion comes some time later.
        QPointer<MindAddSourcesSheet> alive(sheet);
        sheet->findChild<QToolButton *>(u"mind-add-sources-close"_s)->click();
        // The model's flag falls within the click, while the widget goes later through the event
        // loop.
        QVERIFY(!view.model()->showAddSourcesSheet());
        QTRY_VERIFY(!alive);
        // The sheet belongs to its notebook: opening another one closes it.
        add->click();
        QTRY_VERIFY(view.addSourcesSheet());
        // The first sheet is gone by now, so this is a new one and the guard has to point at it.
        alive = view.addSourcesSheet();
        view.model()->selectNotebook(u"B"_s);
        QTRY_VERIFY(!alive);
    }
};

MURMELA_TEST_MAIN(TestMindAddSourcesSheet)
#include "tst_mindaddsourcessheet.moc"
