// The add-sources sheet's integrations section and its panes' states, for the Mind screenshots.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ui/ScreenStyle.h"
#include "mind/ingest/FolderImport.h"
#include "mind/ui/sources/MindAppleNotesImportView.h"
#include "mind/ui/sources/MindIntegrationsSection.h"
#include "mind/ui/sources/MindNotionImportView.h"
#include "mind/ui/sources/MindObsidianImportView.h"
#include "mind/ui/sources/MindPodcastSubscribeView.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// A pane as the sheet shows it: the shared error line above it.
class PaneHost final : public QWidget
{
public:
    MindIntegrationBindings bindings;
    // Made without a parent; adding it to the layout in the constructor makes it a child of the
    // host.
    QLabel *error = new QLabel;

    PaneHost()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        error->setWordWrap(true);
        ScreenStyle::applyTone(error, ScreenStyle::Tone::Danger);
        layout->addWidget(error);
        // The host is the context object here, so the connection lasts as long as the host does.
        // Text and visibility both follow the optional message: none hides the line and empties
        // it.
        QObject::connect(&bindings, &MindIntegrationBindings::changed, this, [this] {
            error->setVisible(bindings.errorMessage().has_value());
            error->setText(bindings.errorMessage().value_or(QString()));
        });
        error->hide();
    }
    // Meant for one pane per host: the stretch goes in after the pane and keeps it at the top. The
    // cast holds because the constructor installs a QVBoxLayout.
    template <typename Pane> Pane *add(Pane *pane)
    {
        static_cast<QVBoxLayout *>(layout())->addWidget(pane);
        static_cast<QVBoxLayout *>(layout())->addStretch(1);
        return pane;
    }
};

// Creates the missing folders on the way, and returns true if the file opened and took the bytes
// in full. The file closes when the function returns, so its content is complete for the reader
// that follows.
bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject source(const QString &id, const QString &title, const QJsonObject &meta = {})
{
    QJsonObject record {{u"id"_s, id}, {u"notebook_id"_s, u"n7"_s}, {u"type"_s, u"file"_s}, {u"title"_s, title},
        {u"status"_s, u"ready"_s}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    if (!meta.isEmpty())
        record.insert(u"meta"_s, meta);
    return record;
}

QJsonObject feed(const QString &id, const QString &title)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n7"_s}, {u"feed_url"_s, u"https://example.com/"_s + id},
        {u"title"_s, title}, {u"enabled"_s, true}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

} // namespace

// Writes sample files under the home, sets the routes, then takes the pictures block by block. The
// files stay behind for takeIngestScreenshots, which syncs the same research folder. ok gathers
// failures without ending the run.
bool takeIntegrationsScreenshots(FakeService &fake, MindWindowStores stores, const QString &home, const QString &folder)
{
    bool ok = true;
    // A research folder: notes, a duplicate name, a file over the cap and one the notebook holds.
    const QString research = QDir(home).filePath(u"Documents/Research"_s);
    ok &= write(research + u"/Interview notes.md"_s, "# Interview\nThe team wants offline search.");
    ok &= write(research + u"/2025/interview notes.md"_s, "# Interview 2025\nEarlier round.");
    ok &= write(research + u"/Survey results.csv"_s, "answer,count\nyes,12\nno,3\n");
    // The sizes matter to the cap of 4000 set further down: this file has 2400 bytes and the
    // document 900, while the recording's 5200 are over it.
    ok &= write(research + u"/Roadmap.pdf"_s, QByteArray(2400, 'p'));
    ok &= write(research + u"/recordings/Kick-off call.mp3"_s, QByteArray(5200, 'a'));
    ok &= write(research + u"/drafts/chapters/Introduction.docx"_s, QByteArray(900, 'd'));
    // Taken from the file just written, so it has to come after the write. The notebook's one
    // source carries the same fingerprint, which marks the survey as already held.
    const QString held = MindFileFingerprint::file(research + u"/Survey results.csv"_s);
    fake.addRoute("GET", u"/v1/mind/notebooks/n7/sources"_s,
        FakeResponse::json(200,
            QJsonObject {
                {u"items"_s, QJsonArray {source(u"h1"_s, u"Survey results"_s, {{u"content_fingerprint"_s, held}})}}}));
    // Answers by what the upload's body mentions: the roadmap is refused with 413 and other files
    // are created, so one batch can end with both outcomes in its summary.
    fake.setHandler("POST", u"/v1/mind/notebooks/n7/sources"_s, [](const RecordedRequest &request) {
        if (request.body.contains("Roadmap.pdf"))
            return FakeResponse::json(413, QJsonObject {{u"error"_s, u"The file is too large."_s}});
        return FakeResponse::json(201, source(u"s1"_s, u"Upload"_s, {{u"ingest_action"_s, u"created"_s}}));
    });
    fake.addRoute("POST", u"/v1/mind/notion/pages"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {QJsonObject {{u"id"_s, u"p1"_s}, {u"title"_s, u"Product roadmap 2027"_s}},
                    QJsonObject {{u"id"_s, u"p2"_s}, {u"title"_s, u"Meeting notes"_s}}}}}));
    // Three feeds, two of them marked as podcasts in the title; the podcasts scene waits for a
    // list of two.
    fake.addRoute("GET", u"/v1/mind/rss"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {feed(u"f1"_s, u"The Design Hour (podcast)"_s),
                    feed(u"f2"_s, u"Release Notes Weekly (podcast)"_s), feed(u"f3"_s, u"Team blog"_s)}}}));
    // For n1, not n7: the section's scene selects that notebook in the window model.
    fake.addRoute(
        "GET", u"/v1/mind/notebooks/n1/watches"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
    fake.addRoute("POST", u"/v1/mind/notebooks/n7/obsidian/import"_s,
        FakeResponse::json(
            200, QJsonObject {{u"items"_s, QJsonArray {source(u"o1"_s, u"a"_s), source(u"o2"_s, u"b"_s)}}}));
    const QString vault = QDir(home).filePath(u"Vaults/Work"_s);
    ok &= write(vault + u"/Daily/2026-12-18.md"_s, "Shipped the sync build.");
    ok &= write(vault + u"/Projects/Search.md"_s, "Search follows in June.");

    {
        MindWindowModel model(stores);
        model.start();
        ok &= QTest::qWaitFor([&] { return !model.loading() && !model.notebooks().isEmpty(); }, 5000);
        model.selectNotebook(u"n1"_s);
        // The section is built from the model, so the selection has to be finished first: the
        // right id and no work under way.
        ok &= QTest::qWaitFor([&] { return model.selectedID() == u"n1"_s && !model.busy(); }, 5000);
        MindIntegrationsSection section(model);
        section.resize(640, 60);
        section.show();
        // The section was given a height of 60 pixels; its size hint as the minimum raises that
        // where the content needs more.
        section.setMinimumHeight(section.sizeHint().height());
        ok &= saveScreenshot(section, folder, u"mind-integrations-collapsed"_s);
        section.setExpanded(true);
        // The access list and the podcasts load when shown.
        QTest::qWait(300);
        section.resize(640, section.sizeHint().height());
        ok &= saveScreenshot(section, folder, u"mind-integrations"_s);
    }
    {
        PaneHost host;
        auto *pane = host.add(new MindSourcePickerView(u"n7"_s, host.bindings));
        // A low cap, so that one file of the sample folder is over it.
        pane->picker().setBuilder([](const QString &path, const ScanProgress &progress) {
            // The usual builder with another cap. It has to be in place before pickFolder starts
            // the scan.
            return FolderImportPreviewBuilder::build(path, 4000, progress);
        });
        pane->picker().setUploadEnvironment({{}, [] { return true; }, {}});
        host.resize(680, 620);
        host.show();
        pane->picker().pickFolder(research);
        ok &= QTest::qWaitFor(
            [&] { return !pane->picker().previewScanning() && !pane->picker().items().isEmpty(); }, 5000);
        ok &= saveScreenshot(host, folder, u"mind-integrations-folder-preview"_s);
        pane->findChild<QPushButton *>(u"mindCloudUpload"_s)->click();
        ok &= QTest::qWaitFor(
            [&] {
                // Three things have to hold: the upload has its summary, the shared bindings are
                // idle and the preview is not being scanned.
                return pane->picker().ingestSummary().has_value() && !host.bindings.busy()
                    && !pane->picker().previewScanning();
            },
            10000);
        ok &= saveScreenshot(host, folder, u"mind-integrations-folder-summary"_s);
    }
    {
        // A folder with more supported files than one import takes.
        PaneHost host;
        auto *pane = host.add(new MindSourcePickerView(u"n7"_s, host.bindings));
        // The return type is written out because a body that just throws would make the lambda
        // return void. The error names 20,001 against 20,000, one too many, without creating that
        // many files on disk.
        pane->picker().setBuilder([](const QString &, const ScanProgress &) -> QList<FolderImportItem> {
            throw FolderImportError(20'001, 20'000);
        });
        host.resize(680, 260);
        host.show();
        pane->picker().pickFolder(research);
        // A scan that throws yields no items to wait for, so its end is the sign.
        ok &= QTest::qWaitFor([&] { return !pane->picker().previewScanning(); }, 5000);
        ok &= saveScreenshot(host, folder, u"mind-integrations-folder-error"_s);
    }
    {
        PaneHost host;
        auto *pane = host.add(new MindNotionImportView(u"n7"_s, host.bindings));
        pane->findChild<QLineEdit *>(u"mindNotionToken"_s)->setText(u"secret_integration_token"_s);
        host.resize(520, 220);
        host.show();
        QCoro::waitFor(pane->loadPages());
        ok &= saveScreenshot(host, folder, u"mind-integrations-notion"_s);
    }
    {
        PaneHost host;
        auto *pane = host.add(new MindObsidianImportView(u"n7"_s, u"Release planning"_s, host.bindings));
        host.resize(520, 200);
        host.show();
        // The vault holds the two notes written above, and the import route answers with two
        // sources.
        pane->useVault(vault);
        QCoro::waitFor(pane->syncVault());
        ok &= saveScreenshot(host, folder, u"mind-integrations-vault"_s);
    }
    {
        PaneHost host;
        auto *pane = host.add(new MindPodcastSubscribeView(u"n7"_s, host.bindings));
        host.resize(520, 220);
        host.show();
        ok &= QTest::qWaitFor([&] { return pane->podcasts().size() == 2; }, 5000);
        QApplication::processEvents();
        ok &= saveScreenshot(host, folder, u"mind-integrations-podcasts"_s);
    }
    {
        PaneHost host;
        auto *pane = host.add(new MindAppleNotesImportView(u"n7"_s, host.bindings));
        host.resize(520, 200);
        host.show();
        // Returns when the import's coroutine ends, whatever its outcome; an error set on the
        // bindings shows in the line above the pane.
        QCoro::waitFor(pane->importNotes());
        ok &= saveScreenshot(host, folder, u"mind-integrations-notes-error"_s);
    }
    return ok;
}
