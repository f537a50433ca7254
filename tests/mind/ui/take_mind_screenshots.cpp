// Renders the Mind window over a local fake service and saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_mind_screenshots <folder>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>

#include "base/Coro.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/library/MindNotebookKeychain.h"
#include "mind/ui/library/MindFolderThemePickerSheet.h"
#include "mind/ui/library/MindNotebookACLView.h"
#include "mind/ui/export/MindObsidianExportView.h"
#include "mind/ui/library/MindNotebookPasswordView.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/library/MindGlobalSearch.h"
#include "mind/ui/library/MindLibraryGridView.h"
#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/library/MindLibraryToolbar.h"
#include "mind/ui/library/MindNotebookFolderStrip.h"
#include "mind/library/MindLibraryGridModel.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/look/MindEnvironmentCustomizeControls.h"
#include "mind/ui/look/MindEnvironmentPanel.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/ui/look/MindEnvironmentRulesControls.h"
#include "mind/appearance/MindEnvironmentPreferencesStore.h"
#include "mind/ui/article/MindArticleAnalysisPanel.h"
#include "mind/ingest/MindRelatedSources.h"
#include "mind/ui/graph/MindGraphPane.h"
#include "mind/ui/workspace/MindRelatedSourcesStrip.h"
#include "mind/ui/chat/MindChatBubbleView.h"
#include "mind/ui/chat/MindChatSourceFilterView.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "../FakeSecretBackend.h"
#include "../MindZipFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the application around the Mind window: it sends requests to the fake service,
// gives out a constant token and treats a history sync as done at once. main installs a pointer to
// it, so it has to live until that pointer is taken back.
class SampleHost final : public MindHost
{
public:
    // Empty until main fills it in: the fake's address is asked for after the service has started.
    QString base;
    QString apiBaseURL() const override { return base; }
    QCoro::Task<QString> validAccessToken(QString) override { co_return u"token"_s; }
    QCoro::Task<void> syncHistory(QString, QString) override { co_return; }
};

// The least a notebook record carries here. The callers insert sources, counts or a cover into the
// returned object, and inserting an existing key replaces its value.
QJsonObject notebook(const QString &id, const QString &title)
{
    return {{u"id"_s, id}, {u"title"_s, title}, {u"created_at"_s, u"2026-11-02T09:30:00Z"_s},
        {u"updated_at"_s, u"2026-12-18T16:00:00Z"_s}};
}

// A source record of notebook n1. Fields that some states need, such as chunk_count, meta or
// error_message, are inserted by the caller.
QJsonObject source(const QString &id, const QString &title, const QString &status, const QString &type = u"text"_s)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"type"_s, type}, {u"title"_s, title}, {u"status"_s, status},
        {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

// The messages built here share one time, so their place in the array is what orders them.
// Citations are inserted afterwards.
QJsonObject chatMessage(const QString &id, const QString &role, const QString &content)
{
    return {{u"id"_s, id}, {u"role"_s, role}, {u"content"_s, content}, {u"created_at"_s, u"2026-12-19T10:00:00Z"_s}};
}

// Sets four GET answers for a notebook: its detail, its chat, an open lock and an empty artifact
// list. A chat passed as {} becomes an empty list, as for n2.
void route(FakeService &fake, const QString &id, const QJsonObject &detail, const QJsonArray &chat)
{
    const QString path = u"/v1/mind/notebooks/"_s + id;
    fake.addRoute("GET", path, FakeResponse::json(200, detail));
    fake.addRoute("GET", path + u"/chat"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, chat}}));
    fake.addRoute(
        "GET", path + u"/lock"_s, FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, id}, {u"locked"_s, false}}));
    // The studio column lists the notebook's artifacts: none.
    fake.addRoute("GET", path + u"/artifacts"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
}

// A cover image: a soft gradient with a few shapes, as a PNG.
QByteArray coverPng(QColor from, QColor to)
{
    // RGB32 has no transparency, so the cover is opaque; the gradient below covers the image from
    // corner to corner.
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    // White at an alpha of 60 out of 255, about 24 percent, so the gradient shows through the
    // circle and the rectangle.
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(460, 140), 120, 120);
    painter.drawRect(60, 220, 220, 80);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// The groups are defined in source files of their own and declared here by hand, so a changed
// parameter list has to be changed in both places or the program does not link.
bool takeIntegrationsScreenshots(
    FakeService &fake, MindWindowStores stores, const QString &home, const QString &folder);
bool takeStudioScreenshots(FakeService &fake, const QString &folder);
bool takeArtifactsScreenshots(const QString &folder);
bool takeHighlightsScreenshots(FakeService &fake, const QString &folder);
bool takeIngestSecondScreenshots(FakeService &fake, const QString &folder);
bool takeStyleScreenshots(MindWindowStores stores, const QString &folder);
bool takeIngestScreenshots(FakeService &fake, const QString &home, const QString &folder);

// Without a scheme in the environment this is just a launcher that runs the program twice. With
// one it starts the fake service, fills the stores, takes the pictures scene by scene and calls
// the other groups. The exit code is 0 when the waits and the saves succeeded, otherwise 1.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The window looks the same under either desktop scheme: without a scheme asked for, each
    // state is taken under both, one run of this program for each.
    if (!qEnvironmentVariableIsSet("MURMELA_COLOR_SCHEME")) {
        // The child finds the variable set and skips this branch, so the program starts itself one
        // level deep and no further.
        for (const QString &desktop : {u"light"_s, u"dark"_s}) {
            QProcess run;
            // Starts from the parent's environment, so that settings such as QT_QPA_PLATFORM reach
            // the child along with the scheme.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"MURMELA_COLOR_SCHEME"_s, desktop);
            run.setProcessEnvironment(environment);
            // The child's messages appear on this process's own output, including the warnings
            // about states that were not reached.
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            // The program's own name is dropped from the arguments; the output folder, if given,
            // is passed on.
            run.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
            // -1 waits without a time limit. A crash, a failed start or a non-zero code ends the
            // launcher with 1, so after a failed light run the dark one is not started.
            if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
                return 1;
        }
        return 0;
    }
    // A named local, so that it lives until main returns and covers the scenes in between.
    const ScreenshotScheme scheme;
    // The default is relative to the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screens"_s;
    QDir().mkpath(folder);
    // The vault, the files to upload and the stores' files go below this home.
    TempHome home;
    const QString vault = home.filePath(u"Vault"_s);
    // The pictures' labels are taken in English, whatever language is set on the machine.
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    FakeService fake;
    // With no service there is nothing to draw, so the run ends here.
    if (!fake.start())
        return 1;
    SampleHost host;
    // The order counts: start the service, read its address, then install the host, so that
    // whoever asks the host gets an address that answers.
    host.base = fake.baseUrl(u"/v1/"_s).toString();
    MindHost::install(&host);
    // Two sample dates follow the clock, so these notebooks look recent on the day of the run; the
    // other notebooks have fixed dates.
    const QString today = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QString yesterday = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate);
    const QString covers = fake.baseUrl(u"/covers/"_s).toString();
    // The covers are served by the fake too, so the window loads them over HTTP like other
    // pictures.
    fake.addRoute("GET", u"/covers/n1.png"_s,
        FakeResponse::raw(200, coverPng(QColor(0x2b, 0x59, 0xc3), QColor(0x8e, 0x44, 0xad)), "image/png"));
    fake.addRoute("GET", u"/covers/n3.png"_s,
        FakeResponse::raw(200, coverPng(QColor(0xd3, 0x54, 0x00), QColor(0xf1, 0xc4, 0x0f)), "image/png"));
    // Adds the counts a library card needs and overwrites the fixed updated_at that notebook() put
    // in.
    auto sample = [&](const QString &id, const QString &title, int sources, int studio, const QString &when) {
        QJsonObject n = notebook(id, title);
        n.insert(u"source_count"_s, sources);
        n.insert(u"artifact_count"_s, studio);
        n.insert(u"updated_at"_s, when);
        return n;
    };
    // The five notebooks differ in their covers: this one has a picture, the kitchen a picture and
    // an icon, the reading list a pending cover, the trip a failed one, and the thesis no cover
    // field.
    QJsonObject planning = sample(u"n1"_s, u"Release planning"_s, 3, 2, today);
    planning.insert(u"cover_url"_s, covers + u"n1.png"_s);
    QJsonObject kitchen = sample(u"n3"_s, u"Kitchen renovation"_s, 12, 0, yesterday);
    kitchen.insert(u"cover_url"_s, covers + u"n3.png"_s);
    kitchen.insert(u"icon"_s, u"\U0001F6E0"_s);
    QJsonObject reading = sample(u"n2"_s, u"Reading list"_s, 7, 1, u"2026-11-02T09:00:00Z"_s);
    reading.insert(u"cover_status"_s, u"pending"_s);
    QJsonObject trip = sample(u"n4"_s, u"Trip to Lisbon"_s, 5, 0, u"2026-10-20T09:00:00Z"_s);
    trip.insert(u"cover_status"_s, u"failed"_s);
    // Five notebooks in this list and two in the team's below; the waits tell the scopes apart by
    // these numbers.
    fake.addRoute("GET", u"/v1/mind/notebooks"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {planning, reading, kitchen, trip,
                    sample(u"n5"_s, u"Thesis sources"_s, 21, 4, u"2026-09-01T09:00:00Z"_s)}}}));
    QJsonArray folders;
    // Three folders. The strip adds two chips of its own, as the waits below show: 3 folders make
    // 5 chips and 30 make 32.
    for (const auto &[id, name, icon] :
        QList<std::tuple<QString, QString, QString>> {{u"f1"_s, u"Work"_s, u"\U0001F4BC"_s},
            {u"f2"_s, u"Home"_s, u"\U0001F3E0"_s}, {u"f3"_s, u"Study"_s, u"\U0001F4DA"_s}})
        folders.append(QJsonObject {{u"id"_s, id}, {u"name"_s, name}, {u"icon"_s, icon}, {u"notebook_count"_s, 2},
            {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}});
    fake.addRoute("GET", u"/v1/mind/notebook-folders"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, folders}}));
    // The detail of n1 brings together sources in different states: ready with a quality score,
    // marked as a duplicate, processing, and failed with a message.
    QJsonObject detail = notebook(u"n1"_s, u"Release planning"_s);
    QJsonObject roadmap = source(u"s1"_s, u"Roadmap 2027"_s, u"ready"_s, u"pdf"_s);
    roadmap.insert(u"chunk_count"_s, 42);
    roadmap.insert(u"meta"_s, QJsonObject {{u"quality_score"_s, 87.9}});
    QJsonObject notes = source(u"s2"_s, u"Meeting notes"_s, u"ready"_s);
    // Refers to the roadmap by its id, s1, which is in the same list.
    notes.insert(u"meta"_s, QJsonObject {{u"duplicate_of_source_id"_s, u"s1"_s}});
    QJsonObject talk = source(u"s4"_s, u"Conference talk"_s, u"failed"_s, u"youtube"_s);
    talk.insert(u"error_message"_s, u"The video has no captions to read."_s);
    detail.insert(u"sources"_s,
        QJsonArray {roadmap, notes, source(u"s3"_s, u"Design review"_s, u"processing"_s, u"url"_s), talk});
    // The index of a citation matches the number in brackets in the answer's text: [1] leads to
    // the roadmap, [2] to the meeting notes.
    const QJsonArray citations {
        QJsonObject {{u"index"_s, 1}, {u"chunk_id"_s, u"k1"_s}, {u"source_id"_s, u"s1"_s},
            {u"source_title"_s, u"Roadmap 2027"_s}, {u"excerpt"_s, u"Sync ships in May; search follows in June."_s}},
        QJsonObject {{u"index"_s, 2}, {u"chunk_id"_s, u"k2"_s}, {u"source_id"_s, u"s2"_s},
            {u"source_title"_s, u"Meeting notes"_s}, {u"excerpt"_s, u"The team agreed to move search by a month."_s}}};
    // The blank lines around the table are part of the Markdown: they set it apart from the
    // sentences before and after it.
    QJsonObject answer = chatMessage(u"m2"_s, u"assistant"_s,
        u"Two releases are planned [1][2]:\n\n| Release | Month | Owner |\n|---|---|---|\n| Sync | May | Ana |\n"
        "| Search | June | Lev |\n\nThe move of search was agreed in the last meeting."_s);
    answer.insert(u"citations"_s, citations);
    // The conversation ends with a question that has no answer yet; the streaming scene later
    // supplies the text that follows it.
    route(fake, u"n1"_s, detail,
        QJsonArray {chatMessage(u"m1"_s, u"user"_s, u"What ships first, and when?"_s), answer,
            chatMessage(u"m3"_s, u"user"_s, u"How do I try the sync build?"_s)});
    // Neither sources nor messages, for the picture of an empty notebook.
    QJsonObject empty = notebook(u"n2"_s, u"Reading list"_s);
    empty.insert(u"sources"_s, QJsonArray {});
    route(fake, u"n2"_s, empty, {});
    QJsonObject talked = notebook(u"n3"_s, u"Kitchen renovation"_s);
    talked.insert(u"sources"_s, QJsonArray {source(u"k1"_s, u"Quotes from builders"_s, u"ready"_s, u"pdf"_s)});
    // Two messages here and none in n2, so a wait for two cannot be met by the notebook selected
    // before.
    route(fake, u"n3"_s, talked,
        QJsonArray {QJsonObject {{u"id"_s, u"m1"_s}, {u"role"_s, u"user"_s},
                        {u"content"_s, u"Which quote is cheapest?"_s}, {u"created_at"_s, u"2026-12-19T10:00:00Z"_s}},
            QJsonObject {{u"id"_s, u"m2"_s}, {u"role"_s, u"assistant"_s},
                {u"content"_s, u"The second builder's quote is the lowest."_s},
                {u"created_at"_s, u"2026-12-19T10:00:05Z"_s}}});
    // The single search result, which the search scene waits for.
    const QJsonObject hit {{u"id"_s, u"h1"_s}, {u"notebook_id"_s, u"n1"_s},
        {u"notebook_title"_s, u"Release planning"_s}, {u"source_id"_s, u"s1"_s}, {u"source_title"_s, u"Roadmap 2027"_s},
        {u"snippet"_s, u"The release train leaves every six weeks; the roadmap names three trains for 2027."_s},
        {u"relevance"_s, 0.8}};
    // The id is the two ends joined, so s2 and s1 give s2s1: a pair may appear once per direction.
    // The larger graph near the end of main uses this helper too.
    auto edge = [](const QString &from, const QString &to, const QString &kind, double weight) {
        return QJsonObject {{u"id"_s, from + to}, {u"notebook_id"_s, u"n1"_s}, {u"from_source_id"_s, from},
            {u"to_source_id"_s, to}, {u"edge_kind"_s, kind}, {u"weight"_s, weight}, {u"created_at"_s, u"t"_s},
            {u"updated_at"_s, u"t"_s}};
    };
    // Four edges of four different kinds between the four sources of n1.
    fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {edge(u"s2"_s, u"s1"_s, u"duplicate"_s, 1.5), edge(u"s3"_s, u"s1"_s, u"cites"_s, 1),
                    edge(u"s2"_s, u"s3"_s, u"related"_s, 0.5), edge(u"s4"_s, u"s2"_s, u"derived"_s, 0.8)}}}));
    fake.addRoute("GET", u"/v1/mind/search"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {hit}}}));
    fake.addRoute("GET", u"/v1/mind/sources/s1/related"_s,
        FakeResponse::json(200,
            QJsonObject {{u"source_id"_s, u"s1"_s},
                {u"related"_s,
                    QJsonArray {QJsonObject {{u"source_id"_s, u"s3"_s}, {u"title"_s, u"Design review"_s},
                                    {u"score"_s, 0.7}, {u"reason"_s, u"shared"_s}},
                        QJsonObject {{u"source_id"_s, u"s2"_s}, {u"title"_s, u"Meeting notes"_s}, {u"score"_s, 0.5},
                            {u"reason"_s, u"shared"_s}}}}}));

    // The first file of a batch goes through at once, the second takes its time: the count shows.
    fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
        FakeResponse::json(201, source(u"s4"_s, u"Budget.xlsx"_s, u"processing"_s)));
    // Four seconds hold the second upload open, so the wait for uploadDone() == 1 below finds the
    // batch between its two files.
    fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
        FakeResponse::json(201, source(u"s5"_s, u"Timeline.pdf"_s, u"processing"_s)).withDelay(4000));
    QStringList picked;
    for (const QString &name : {u"Budget.xlsx"_s, u"Timeline.pdf"_s}) {
        QFile file(home.filePath(name));
        // The word has six bytes, so a short write counts as a failure. The file closes at the end
        // of the loop's turn, before it is uploaded.
        if (!file.open(QIODevice::WriteOnly) || file.write("sample") != 6)
            return 1;
        picked.append(file.fileName());
    }

    // Shared by the four stores and declared before them, so it is destroyed after them.
    MindStoreWriter writer;
    const QString data = home.filePath(u".murmela/"_s);
    MindOfflineCache cache(data + u"mind_offline_cache.json"_s, &writer);
    MindOutbox outbox(data + u"mind_outbox.json"_s, &writer);
    MindCache list(data + u"mind_cache.json"_s, &writer);
    MindOfflinePackStore packs(data + u"mind_offline_packs"_s, &writer);
    for (const QString &id : {u"c1"_s, u"c2"_s}) {
        // Two captured thoughts that wait to be sent, with no attempts recorded.
        MindOutboxEntry entry;
        entry.id = id;
        entry.text = u"A captured thought"_s;
        entry.createdAt = u"2026-12-19T10:00:00Z"_s;
        outbox.append(entry);
    }
    {
        // One the service kept refusing: the banner lists it with its words.
        MindOutboxEntry failed;
        failed.id = u"c3"_s;
        failed.text = u"Ask Anna about the pricing tiers before the launch review"_s;
        failed.createdAt = u"2026-12-19T09:00:00Z"_s;
        // At the limit of attempts the entry counts as given up, which sets it apart from the two
        // that still wait.
        failed.attempts = MindOutbox::kMaxAttempts;
        outbox.append(failed);
    }

    // Gathers the outcome of the scenes. &= evaluates its right side even when ok is already
    // false, so one missed state does not cost the pictures after it.
    bool ok = true;
    {
        // The model gets the addresses of the stores, which are locals of main declared earlier
        // and so outlive the window.
        MindView view(new MindWindowModel({&cache, &outbox, &list, &packs}));
        view.resize(1280, 900);
        view.show();
        ok &= QTest::qWaitFor([&] { return view.model()->notebooks().size() == 5 && !view.model()->loading(); }, 5000);
        // The covers arrive through the loader.
        QTest::qWait(800);
        ok &= saveScreenshot(view, folder, u"mind-library"_s);
        MindLibraryHomePane *home = view.router()->libraryHome();
        home->setSearchQuery(u"release train"_s);
        // The results arrive through the event loop that this wait runs; the fake has one hit to
        // give.
        ok &= QTest::qWaitFor([&] { return home->search()->results().size() == 1; }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-library-search"_s);
        home->setSearchQuery(QString());
        // The team's notebooks, behind the toolbar's second chip.
        fake.addRoute("GET", u"/v1/team/mind/notebooks"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {sample(u"t1"_s, u"Team handbook"_s, 9, 0, today),
                        sample(u"t2"_s, u"Customer interviews"_s, 14, 2, yesterday)}}}));
        // The team's route is set before this click, because switching the scope makes the window
        // ask for that list.
        home->toolbar()->scopeChip(MindWindowModel::Scope::Team)->click();
        ok &= QTest::qWaitFor([&] { return view.model()->notebooks().size() == 2 && !view.model()->loading(); }, 5000);
        QTest::qWait(300);
        ok &= saveScreenshot(view, folder, u"mind-library-team"_s);
        home->toolbar()->scopeChip(MindWindowModel::Scope::Personal)->click();
        // Back to the personal list of five before the folders are changed.
        ok &= QTest::qWaitFor([&] { return view.model()->notebooks().size() == 5 && !view.model()->loading(); }, 5000);
        // Thirty folders: the strip scrolls sideways, each chip whole.
        QJsonArray many;
        // The counts run through 0 to 3 again and again, so some of the folders are empty.
        for (int i = 1; i <= 30; ++i)
            many.append(QJsonObject {{u"id"_s, u"p%1"_s.arg(i)}, {u"name"_s, u"Project %1"_s.arg(i)},
                {u"notebook_count"_s, i % 4}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}});
        // The handler keeps its own copy of the list. Folders appended later do not reach it,
        // which is why a second handler is set for the sixty.
        fake.setHandler("GET", u"/v1/mind/notebook-folders"_s, [many](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, many}});
        });
        // Starts the refresh without waiting for it; the condition below tells when its answer has
        // been drawn.
        detach(home->grid()->gridModel()->refresh(), u"folders"_s);
        // Thirty folders and the strip's two own chips.
        ok &= QTest::qWaitFor([&] { return home->grid()->folderChips().size() == 32; }, 5000);
        // Moves the strip away from its start, so that the picture shows it scrolled.
        home->grid()->folderStrip()->horizontalScrollBar()->setValue(400);
        ok &= saveScreenshot(view, folder, u"mind-library-folders"_s);
        // Sixty folders: the strip's last chip opens the list of the rest.
        for (int i = 31; i <= 60; ++i)
            many.append(QJsonObject {{u"id"_s, u"p%1"_s.arg(i)}, {u"name"_s, u"Project %1"_s.arg(i)},
                {u"notebook_count"_s, i % 4}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}});
        fake.setHandler("GET", u"/v1/mind/notebook-folders"_s, [many](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, many}});
        });
        detach(home->grid()->gridModel()->refresh(), u"folders"_s);
        QPushButton *moreFolders = nullptr;
        ok &= QTest::qWaitFor(
            [&] {
                // Looked up again on each check, since the button appears when the refreshed strip
                // is drawn.
                moreFolders = home->grid()->folderStrip()->findChild<QPushButton *>(u"mindFolderMore"_s);
                return moreFolders != nullptr;
            },
            5000);
        if (moreFolders) {
            moreFolders->click();
            auto *list = home->findChild<QDialog *>(u"mindFolderListSheet"_s);
            // A sheet that was not found makes ok false, and the && keeps the null pointer from
            // being waited on.
            ok &= list && QTest::qWaitForWindowExposed(list);
            if (list) {
                ok &= saveScreenshot(*list, folder, u"mind-library-folder-list"_s);
                list->close();
            }
        }
        // Puts the three first folders back, so the later pictures of the window do not show
        // sixty.
        fake.setHandler("GET", u"/v1/mind/notebook-folders"_s, [folders](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, folders}});
        });
        detach(home->grid()->gridModel()->refresh(), u"folders"_s);
        ok &= QTest::qWaitFor([&] { return home->grid()->folderChips().size() == 5; }, 5000);
        view.model()->selectNotebook(u"n2"_s);
        // The open's later slices (the studio, the first sources) run before each shot.
        const auto settled = [&] { return !view.router()->workspace()->refreshPending(); };
        // Four conditions: the selection has arrived, the model is idle, the workspace has no
        // refresh pending and the lock's answer is known. Without them the picture could show a
        // half-built notebook.
        ok &= QTest::qWaitFor(
            [&] {
                return view.model()->selectedID() == u"n2"_s && !view.model()->busy() && settled()
                    && view.model()->notebookLockKnown();
            },
            5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-empty"_s);
        view.model()->selectNotebook(u"n3"_s);
        ok &= QTest::qWaitFor([&] { return view.model()->chatMessages().size() == 2 && settled(); }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-conversation"_s);
        view.model()->selectNotebook(u"n1"_s);
        ok &= QTest::qWaitFor([&] { return view.model()->sources().size() == 4 && settled(); }, 5000);
        // The state is a plain value without a signal of its own, so the change shows once
        // refresh() is called.
        view.router()->state().selectedSourceID = u"s1"_s;
        view.router()->refresh();
        // The roadmap's related sources load below the list.
        MindRelatedSourcesStrip *related = view.router()->workspace()->sourcesColumn()->relatedStrip();
        // Asks for the id as well as the items, so that a list loaded for another source does not
        // count.
        ok &= QTest::qWaitFor(
            [&] { return related->sourceID() == u"s1"_s && !related->model()->items().isEmpty(); }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook"_s);
        // The question limited to one of the ready sources: the composer's chip says so.
        view.model()->setChatSourceScope({{u"s1"_s, true}, {u"s2"_s, false}});
        ok &= saveScreenshot(view, folder, u"mind-notebook-source-filter"_s);
        // The menu, the delete confirmation and the file dialog opened from the window: windows of
        // their own that wear its look, whatever the desktop's scheme.
        if (auto *filter = view.findChild<MindChatSourceFilterView *>()) {
            // popup returns at once, so the menu can be pictured while open. It is hidden again
            // before the next window is shown.
            filter->menu()->popup(view.mapToGlobal(QPoint(400, 600)));
            ok &= QTest::qWaitForWindowExposed(filter->menu());
            ok &= saveScreenshot(*filter->menu(), folder, u"mind-notebook-source-filter-menu"_s);
            filter->menu()->hide();
        }
        {
            const auto t = [](QStringView key) { return AppLanguageStore::shared().t(key); };
            QMessageBox box(QMessageBox::Warning, t(u"mind.library.delete"),
                AppLanguageStore::fillPlaceholders(t(u"mind.library.deleteConfirm"), {u"Release planning"_s}),
                QMessageBox::NoButton, view.router());
            box.addButton(t(u"mind.library.deleteConfirmButton"), QMessageBox::DestructiveRole);
            box.addButton(t(u"mind.library.cancel"), QMessageBox::RejectRole);
            // show instead of exec, which would wait for a button and block the run.
            box.show();
            ok &= QTest::qWaitForWindowExposed(&box);
            ok &= saveScreenshot(box, folder, u"mind-library-delete-confirm"_s);
        }
        {
            QFileDialog files(view.router());
            // The platform's own dialog is not a Qt widget whose picture could be taken.
            files.setOption(QFileDialog::DontUseNativeDialog);
            // A folder of sample files, nothing of the machine's own.
            const QString documents = QDir::tempPath() + u"/murmela-screens-documents"_s;
            // Files left by an earlier run would appear in the list, so the folder is made anew.
            // The add-sources sheet's dialog opens the same folder later.
            QDir(documents).removeRecursively();
            QDir().mkpath(documents + u"/Research"_s);
            for (const QString &name : {u"Roadmap 2027.pdf"_s, u"Interview notes.md"_s, u"Pricing.csv"_s}) {
                QFile sample(documents + u'/' + name);
                if (sample.open(QIODevice::WriteOnly))
                    sample.write("sample");
            }
            files.setDirectory(documents);
            files.resize(760, 480);
            files.show();
            ok &= QTest::qWaitForWindowExposed(&files);
            ok &= saveScreenshot(files, folder, u"mind-add-sources-file-dialog"_s);
        }
        // Without the scope the composer is back to asking all sources, as the later scenes
        // expect.
        view.model()->setChatSourceScope({});
        // At the window's least size every pane keeps its controls: names cut short, the
        // composer's filter on a line of its own, the lists scrolling.
        const QSize wide = view.size();
        // The old size is kept in wide and set again after the picture.
        view.resize(view.minimumSize());
        QTest::qWait(200);
        ok &= saveScreenshot(view, folder, u"mind-notebook-least-size"_s);
        view.resize(wide);
        QTest::qWait(200);
        // Offline, a notebook never opened here has no copy to show.
        const auto hangUp = [](const RecordedRequest &) { return FakeResponse::hungUp(); };
        // The empty part stands for the notebook itself, so its detail, lock and chat requests all
        // end in a cut connection instead of an HTTP error.
        for (const QString &part : {QString(), u"/lock"_s, u"/chat"_s})
            fake.setHandler("GET", u"/v1/mind/notebooks/n5"_s + part, hangUp);
        view.model()->selectNotebook(u"n5"_s);
        ok &= QTest::qWaitFor([&] { return view.model()->notebookUnavailable() && settled(); }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-unavailable"_s);
        view.model()->selectNotebook(u"n1"_s);
        // Opens n1 once more, as the scenes from here on need its sources and chat.
        ok &= QTest::qWaitFor([&] { return view.model()->sources().size() == 4 && settled(); }, 5000);
        // A reference to the router's own state: changes made through it take effect at the next
        // refresh().
        MindPaneState &state = view.router()->state();
        // The sources column in graph mode, the roadmap selected.
        state.sourcesColumnMode = MindSourcesColumnMode::Graph;
        view.router()->refresh();
        MindSourcesColumnPane *column = view.router()->workspace()->sourcesColumn();
        // The pane is missing until the column has switched to the graph, so it is tested before
        // it is asked whether it loads.
        ok &= QTest::qWaitFor([&] { return column->graphPane() && !column->graphPane()->loading(); }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-graph"_s);
        state.sourcesColumnMode = MindSourcesColumnMode::List;
        view.router()->refresh();
        state.focusMode = true;
        view.router()->refresh();
        ok &= saveScreenshot(view, folder, u"mind-notebook-focus"_s);
        // Set on top of the focus mode, which is still on.
        state.presentationMode = true;
        view.router()->refresh();
        ok &= saveScreenshot(view, folder, u"mind-notebook-presentation"_s);
        state.focusMode = state.presentationMode = false;
        view.router()->refresh();
        view.model()->setUploadEnvironment({{}, [] { return true; }, {}});
        // Answers at once with the two prepared files, so no dialog opens. It has to be set before
        // setShowFileImporter asks for one.
        view.setFileChooser([&](QWidget *, std::function<void(QStringList)> done) { done(picked); });
        view.model()->setShowFileImporter(true);
        // The first file is through and the second is held back by its delay of four seconds, so
        // the progress reads one of two.
        ok &= QTest::qWaitFor([&] { return view.model()->uploadDone() == 1; }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-upload"_s);
        // Ten seconds leave room for what remains of the delay.
        ok &= QTest::qWaitFor([&] { return !view.model()->busy(); }, 10000);
        // A batch whose files did not arrive: listed with their reasons, a retry for them only.
        // The route outlives this window: the sheet's uploads below get the usual answer.
        const auto refuseUploads = std::make_shared<bool>(true);
        // The handler holds the flag through a shared pointer, so the flag stays valid after this
        // block has ended. With it set, uploads are refused with 422; cleared, they are accepted
        // after four seconds.
        fake.setHandler("POST", u"/v1/mind/notebooks/n1/sources"_s, [refuseUploads](const RecordedRequest &) {
            return *refuseUploads
                ? FakeResponse::json(422, QJsonObject {{u"error"_s, u"This kind of file is not supported"_s}})
                : FakeResponse::json(201, source(u"s5"_s, u"Timeline.pdf"_s, u"processing"_s)).withDelay(4000);
        });
        detach(view.model()->uploadFiles({picked, std::nullopt}, u"n1"_s), u"upload"_s);
        // Both picked files fail, and the batch has to be over before its list is drawn.
        ok &= QTest::qWaitFor(
            [&] { return view.model()->uploadFailures(u"n1"_s).size() == 2 && !view.model()->busy(); }, 10000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-upload-failed"_s);
        view.model()->dismissUploadFailures(u"n1"_s);
        *refuseUploads = false;
        // An answer on its way: its steps so far and the text streamed until now.
        view.model()->setStreamingContent(
            u"Install the nightly build, then sign in:\n```sh\nmurmela --channel nightly\n```\nSync starts"_s);
        // The model's changes draw the steps again: these come after the last of them.
        view.chatColumn()->setThinkingSteps(
            {{u"retrieving"_s, std::nullopt, std::nullopt}, {u"grounding"_s, std::nullopt, std::nullopt},
                {u"drafting"_s, std::nullopt, u"2 sources"_s}},
            true);
        // Index 1 is the assistant's answer m2, the second of three messages and the one with
        // citations; the click opens its sources.
        view.chatColumn()->bubbles().at(1)->sourcesToggle()->click();
        // While the answer comes, Stop stands in for Send.
        view.chatColumn()->composer()->setAnswering(true);
        ok &= saveScreenshot(view, folder, u"mind-chat"_s);
        // Undoes the answering state and the streamed text set by hand, so they do not show in
        // later pictures.
        view.chatColumn()->composer()->setAnswering(false);
        view.model()->setStreamingContent(QString());

        // The add-sources sheet's vault export after a finished export.
        fake.addRoute("GET", u"/v1/mind/notebooks/n1/obsidian/export.zip"_s,
            FakeResponse::raw(200,
                makeZip({{u"Roadmap 2027.md"_s, "---\nmurmela_id: s1\n---\nSee [[Meeting notes]]."},
                    {u"Meeting notes.md"_s, "---\nmurmela_id: s2\n---\nSearch moves to June."}}),
                "application/zip"));
        QDir().mkpath(vault);
        // Gives the prepared vault instead of opening a dialog. The export button clicked below
        // relies on it.
        view.setVaultFolderChooser([&](QWidget *) { return std::optional<QString>(vault); });
        view.model()->setShowAddSourcesSheet(true);
        ok &= QTest::qWaitFor([&] { return view.addSourcesSheet() != nullptr; }, 5000);
        MindAddSourcesSheet *sheet = view.addSourcesSheet();
        // A sheet that did not open gives a null here, which leads to the branch that sets ok to
        // false instead of a crash.
        auto *control = sheet ? sheet->findChild<MindObsidianExportView *>() : nullptr;
        if (control) {
            if (auto *open = sheet->findChild<QToolButton *>(u"mind-add-sources-integrations-toggle"_s))
                open->click();
            control->button()->click();
            ok &= QTest::qWaitFor([&] { return control->exportSummary().has_value(); }, 5000);
            // Made taller after the export, for the opened integrations section.
            sheet->resize(sheet->width(), 900);
            ok &= saveScreenshot(*sheet, folder, u"mind-add-sources-vault-export"_s);
            // The drive channel holds the folder picker of the same notebook.
            sheet->model()->setChannel(MindAddSourcesChannel::Drive);
            QTest::qWait(100);
            ok &= saveScreenshot(*sheet, folder, u"mind-add-sources-drive"_s);
            // A chosen folder's files listed in the window's look.
            if (auto *drive = sheet->findChild<MindSourcePickerView *>()) {
                // An empty list of sources, so none of the files in the preview counts as already
                // held.
                fake.addRoute("GET", u"/v1/mind/notebooks/n1/sources"_s,
                    FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
                // Ignores the folder it is given and lists three made-up files, so what the vault
                // holds has no effect on the picture.
                drive->picker().setBuilder([](const QString &, const ScanProgress &) {
                    QList<FolderImportItem> items;
                    for (const auto &[path, label, size] : {std::tuple {u"Interview notes.md"_s, u"Markdown"_s, 4200},
                             std::tuple {u"Roadmap.pdf"_s, u"PDF"_s, 240000},
                             std::tuple {u"Survey.csv"_s, u"CSV"_s, 900}}) {
                        FolderImportItem item;
                        // The files lie directly in the folder, so one name can serve as id,
                        // relative path and path.
                        item.id = item.relativePath = item.path = path;
                        item.formatLabel = label;
                        item.tier = u"T0"_s;
                        item.fileSize = size;
                        items.append(item);
                    }
                    return items;
                });
                drive->picker().pickFolder(vault);
                ok &= QTest::qWaitFor([&] { return !drive->picker().items().isEmpty(); }, 5000);
                QTest::qWait(50);
                ok &= saveScreenshot(*sheet, folder, u"mind-add-sources-drive-folder"_s);
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        // Closes the sheet, and the short wait after it lets the window take notice before the
        // next scene.
        if (sheet)
            sheet->reject();
        QTest::qWait(50);
        // An outbox file with an entry this version cannot read: kept aside at the next write,
        // and the banner says where.
        writer.flush();
        // Written directly, behind the store's back. The flush before it matters: a write still
        // waiting in the writer could replace the damaged content.
        QFile damaged(data + u"mind_outbox.json"_s);
        if (damaged.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The first entry is well formed; the second has a number as its id and no text or
            // time.
            damaged.write(R"([{"id":"c1","text":"A captured thought","createdAt":"2026-12-19T10:00:00Z"},{"id":5}])");
            damaged.close();
        }
        // Between the damage and the append, so that the next access reads the file again instead
        // of using the entries loaded before.
        outbox.forget();
        MindOutboxEntry entry;
        entry.id = u"c3"_s;
        entry.text = u"Another thought"_s;
        entry.createdAt = u"2026-12-19T11:00:00Z"_s;
        outbox.append(entry);
        // Leaves the notebook for the library before the wait for the set-aside copy.
        view.model()->selectNotebook(std::nullopt);
        ok &= QTest::qWaitFor([&] { return !view.model()->outboxSetAsideCopies().isEmpty(); }, 5000);
        QTest::qWait(100);
        ok &= saveScreenshot(view, folder, u"mind-outbox-set-aside"_s);
        view.model()->acknowledgeOutboxSetAside();
    }
    // The add-sources sheet on each of its channels, and read-only offline.
    {
        QJsonObject budget = source(u"s6"_s, u"Budget.xlsx"_s, u"ready"_s, u"xlsx"_s);
        // The notebook now holds a source titled like one of the two picked files, Budget.xlsx.
        fake.addRoute("GET", u"/v1/mind/notebooks/n1/sources"_s,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {budget}}}));
        auto page = [](const QString &url, const QString &title, bool selected) {
            return QJsonObject {{u"url"_s, url}, {u"title"_s, title}, {u"source"_s, u"sitemap"_s},
                {u"page_type"_s, u"article"_s}, {u"quality_hint"_s, 0.8}, {u"selected"_s, selected}};
        };
        // Three pages, of which two are selected beforehand, out of 48 discovered and with a limit
        // of 25.
        fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources/site-analyze"_s,
            FakeResponse::json(200,
                QJsonObject {{u"base"_s, u"https://docs.example.com"_s}, {u"host"_s, u"docs.example.com"_s},
                    {u"phase"_s, u"done"_s}, {u"sitemap_found"_s, true},
                    {u"pages"_s,
                        QJsonArray {page(u"https://docs.example.com/release-notes"_s, u"Release notes"_s, true),
                            page(u"https://docs.example.com/sync"_s, u"How sync works"_s, true),
                            page(u"https://docs.example.com/faq"_s, u"FAQ"_s, false)}},
                    {u"discovered"_s, 48}, {u"max_ingest"_s, 25}}));
        auto hit = [](const QString &url, const QString &title) {
            return QJsonObject {{u"url"_s, url}, {u"title"_s, title}};
        };
        fake.addRoute("POST", u"/v1/mind/notebooks/n1/research"_s,
            FakeResponse::json(200,
                QJsonObject {{u"query"_s, u"release trains"_s},
                    {u"results"_s,
                        QJsonArray {hit(u"https://blog.example.org/release-trains"_s, u"Why release trains work"_s),
                            hit(u"https://eng.example.net/cadence"_s, u"Shipping on a six-week cadence"_s),
                            hit(u"https://wiki.example.com/Release_management"_s, u"Release management"_s),
                            hit(u"https://talks.example.com/trains"_s, u"Trains, not features"_s)}}}));
        // The sheet's busy flag and error live in these two locals, which the bindings read and
        // write by reference. They stand before the sheet so that they outlive it, and the scene
        // can watch or set busy directly.
        bool busy = false;
        std::optional<QString> error;
        MindAddSourcesBindings bindings;
        bindings.busy = [&] { return busy; };
        bindings.setBusy = [&](bool value) { busy = value; };
        bindings.errorMessage = [&] { return error; };
        bindings.setErrorMessage = [&](std::optional<QString> text) { error = std::move(text); };
        MindAddSourcesSheet sheet({u"n1"_s, u"Release planning"_s, {}, {}, {}, {}, false}, bindings);
        sheet.model()->setNetworkCheck([] { return true; });
        sheet.setFileChooser([&](QWidget *, std::function<void(QStringList)> done) { done(picked); });
        sheet.resize(620, 860);
        sheet.show();
        sheet.openFileChooser();
        // One of two staged files counts as indexed: Budget.xlsx has its namesake in the notebook,
        // Timeline.pdf has none.
        ok &= QTest::qWaitFor([&] { return sheet.model()->stagedFilesIndexedCount() == 1; }, 5000);
        // The scroll area sizes its content in more than one turn of the event loop.
        QTest::qWait(100);
        ok &= saveScreenshot(sheet, folder, u"mind-add-sources-files"_s);
        // The two files on their way: the strip shows each one's state.
        sheet.findChild<QPushButton *>(u"mind-add-sources-upload-staged"_s)->click();
        ok &= QTest::qWaitFor([&] { return sheet.model()->uploadQueueItems().size() == 2; }, 5000);
        // The bars slide to their percentages.
        QTest::qWait(600);
        ok &= saveScreenshot(sheet, folder, u"mind-add-sources-upload"_s);
        // The uploads are answered after four seconds each, so even one after the other they take
        // about eight, within the ten allowed.
        ok &= QTest::qWaitFor([&] { return !busy; }, 10000);
        sheet.model()->setChannel(MindAddSourcesChannel::Websites);
        // The address has to be set before the analysis is started, which takes no argument.
        sheet.model()->setWebsiteURL(u"https://docs.example.com"_s);
        detach(sheet.model()->analyzeWebsite(), u"screenshot"_s);
        ok &= QTest::qWaitFor([&] { return sheet.model()->siteAnalysis().has_value() && !busy; }, 5000);
        QTest::qWait(100);
        ok &= saveScreenshot(sheet, folder, u"mind-add-sources-websites"_s);
        // A web page on its way is work under way, not an upload.
        busy = true;
        // Another address than the analysed one, as for a single page being added.
        sheet.model()->setWebsiteURL(u"https://docs.example.com/guide"_s);
        QTest::qWait(100);
        ok &= saveScreenshot(sheet, folder, u"mind-add-sources-websites-busy"_s);
        // Clears the flag set by hand; the later waits for !busy would otherwise run out.
        busy = false;
        sheet.model()->setWebsiteURL(u"https://docs.example.com"_s);
        {
            // The system's chooser opened from the sheet, under its style sheet.
            MindAddSourcesSheet::systemFileChooser(&sheet, [](const QStringList &) {});
            QFileDialog *files = nullptr;
            // The dialog is looked for inside the condition, as it may appear some turns of the
            // event loop after the call. The pointer stays in files for the picture.
            ok &= QTest::qWaitFor(
                [&] { return (files = sheet.findChild<QFileDialog *>()) != nullptr && files->isVisible(); }, 5000);
            if (files) {
                files->setDirectory(QDir::tempPath() + u"/murmela-screens-documents"_s);
                files->resize(760, 480);
                QTest::qWait(100);
                ok &= saveScreenshot(*files, folder, u"mind-add-sources-sheet-file-dialog"_s);
                files->reject();
            }
        }
        sheet.model()->setChannel(MindAddSourcesChannel::Paste);
        sheet.model()->setPasteText(u"Notes from Tuesday's call: the sync beta moves to May, search to June."_s);
        QTest::qWait(100);
        ok &= saveScreenshot(sheet, folder, u"mind-add-sources-paste"_s);
        sheet.model()->setResearchQuery(u"release trains"_s);
        // The query is set before the search is run, which reads it from the model.
        sheet.model()->setChannel(MindAddSourcesChannel::Discover);
        detach(sheet.model()->runResearch(), u"screenshot"_s);
        ok &= QTest::qWaitFor([&] { return sheet.model()->researchHits().size() == 4 && !busy; }, 5000);
        QTest::qWait(100);
        ok &= saveScreenshot(sheet, folder, u"mind-add-sources-discover"_s);
        // Differs from the sheet above in the last value, true instead of false, which makes it
        // the offline one.
        MindAddSourcesSheet offline({u"n1"_s, u"Release planning"_s, {}, {}, {}, {}, true}, bindings);
        offline.resize(620, 700);
        ok &= saveScreenshot(offline, folder, u"mind-add-sources-offline"_s);
    }
    // The password view of a locked notebook and the owner's access list of a shared one.
    fake.addRoute("GET", u"/v1/mind/notebooks/n8/lock"_s,
        FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"n8"_s}, {u"locked"_s, false}}));
    // n8 has no lock and n9 has one: the same view so opens once to set a password and once to ask
    // for it.
    fake.addRoute("GET", u"/v1/mind/notebooks/n9/lock"_s,
        FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"n9"_s}, {u"locked"_s, true}}));
    // The user id is derived from the member's id, so 1 becomes u-1, the form the access list
    // below uses.
    auto member = [](const QString &id, const QString &name, const QString &email) {
        return QJsonObject {{u"id"_s, id}, {u"user_id"_s, u"u-"_s + id}, {u"email"_s, email}, {u"name"_s, name},
            {u"role"_s, u"member"_s}};
    };
    // Three team members, two of whom are on the access list of n1; the third is there to be
    // added.
    fake.addRoute("GET", u"/v1/team"_s,
        FakeResponse::json(200,
            QJsonObject {{u"team_id"_s, u"t1"_s}, {u"role"_s, u"owner"_s},
                {u"members"_s,
                    QJsonArray {member(u"1"_s, u"Ana Lima"_s, u"ana@example.com"_s),
                        member(u"2"_s, u"Ben Ode"_s, u"ben@example.com"_s),
                        member(u"3"_s, u"Chen Wu"_s, u"chen@example.com"_s)}}}));
    fake.addRoute("GET", u"/v1/mind/notebooks/n7/acl"_s,
        FakeResponse::json(500, QJsonObject {{u"error"_s, u"The access list is not available right now"_s}}));
    // The second entry has an email address and no name, so the list has to show a person without
    // one.
    fake.addRoute("GET", u"/v1/mind/notebooks/n1/acl"_s,
        FakeResponse::json(200,
            QJsonObject {{u"access_mode"_s, u"restricted"_s}, {u"my_role"_s, u"owner"_s},
                {u"items"_s,
                    QJsonArray {
                        QJsonObject {{u"user_id"_s, u"u-1"_s}, {u"name"_s, u"Ana Lima"_s}, {u"role"_s, u"editor"_s}},
                        QJsonObject {{u"user_id"_s, u"u-2"_s}, {u"email"_s, u"ben@example.com"_s},
                            {u"role"_s, u"viewer"_s}}}}}));
    {
        // Keeps the password views away from the machine's own secret storage. Backend, keychain
        // and views are declared in the order they depend on each other.
        FakeSecretBackend secrets;
        MindNotebookKeychain keychain(&secrets);
        MindNotebookPasswordView password(
            u"n9"_s, u"Salary talks"_s, [] {}, &keychain);
        password.resize(420, 260);
        password.show();
        ok &= QTest::qWaitFor([&] { return password.locked(); }, 5000);
        ok &= saveScreenshot(password, folder, u"mind-password"_s);
        // The sheet of the chrome's password control on a notebook without a password.
        MindNotebookPasswordView first(
            u"n8"_s, u"Team budget"_s, [] {}, &keychain);
        first.resize(420, 300);
        first.show();
        // The mode follows from the lock's answer, so the view is pictured after it has settled on
        // setting a password.
        ok &= QTest::qWaitFor([&] { return first.mode() == MindNotebookPasswordView::Mode::Set; }, 5000);
        ok &= saveScreenshot(first, folder, u"mind-password-set"_s);
        MindNotebookACLView access(u"n1"_s, std::nullopt);
        access.resize(460, 330);
        access.show();
        // The view is created without a role, so the owner's role seen here has come from the
        // service.
        ok &= QTest::qWaitFor([&] { return access.myRole() == u"owner"_s && !access.busy(); }, 5000);
        ok &= saveScreenshot(access, folder, u"mind-access-list"_s);
        // The list could not be loaded: its error and a retry, and nothing the owner could send.
        MindNotebookACLView failed(u"n7"_s, u"owner"_s);
        failed.resize(460, 330);
        failed.show();
        // The 500 answer gives the error; the wait for an idle view keeps the loading state out of
        // the picture.
        ok &= QTest::qWaitFor([&] { return failed.errorMessage().has_value() && !failed.busy(); }, 5000);
        ok &= saveScreenshot(failed, folder, u"mind-access-list-failed"_s);
    }
    // The graph of a larger notebook, one kind filtered out, and the article analysis in each state.
    {
        QList<MindClient::Source> sources;
        QJsonArray edges;
        const QStringList titles {u"Roadmap 2027"_s, u"Meeting notes"_s, u"Design review"_s, u"Customer interviews"_s,
            u"Pricing study"_s, u"Competitor teardown"_s, u"Launch checklist"_s, u"Support tickets Q3"_s,
            u"Architecture memo"_s, u"Hiring plan"_s, u"Budget 2027"_s, u"Press kit"_s, u"Beta feedback"_s,
            u"Risk register"_s};
        const QStringList kinds {u"related"_s, u"cites"_s, u"duplicate"_s, u"derived"_s};
        // Fourteen sources, g0 to g13. Indexes divisible by 3 are web pages and the others PDFs; 4
        // and 9 are still processing.
        for (int i = 0; i < titles.size(); ++i) {
            MindClient::Source record;
            record.id = u"g"_s + QString::number(i);
            record.title = titles.at(i);
            record.type = i % 3 ? u"pdf"_s : u"url"_s;
            record.status = i % 5 == 4 ? u"processing"_s : u"ready"_s;
            sources.append(record);
            // The other end is (i * 5 + 3) % 14, so g0 leads to g3 and g1 to g8. No source leads
            // to itself and none is reached twice. The weights go round 0, 0.8 and 1.6.
            edges.append(
                edge(record.id, u"g"_s + QString::number((i * 5 + 3) % titles.size()), kinds.at(i % 4), (i % 3) * 0.8));
        }
        fake.addRoute(
            "GET", u"/v1/mind/notebooks/n7/edges"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, edges}}));
        // Opens with g3 selected, the customer interviews.
        MindGraphPane graph(u"n7"_s, sources, u"g3"_s);
        graph.resize(340, 560);
        graph.show();
        ok &= QTest::qWaitFor([&] { return !graph.loading(); }, 5000);
        // Kinds go round in fours, so this hides the edges that start at g0, g4, g8 and g12, four
        // of the fourteen.
        graph.setKindShown(u"related"_s, false);
        ok &= saveScreenshot(graph, folder, u"mind-source-graph"_s);
        // The picture its export saves, as it is written.
        ok &= graph.renderExportImage().save(screenshotPath(folder, u"mind-source-graph-export"_s), "PNG");
        // An export into a folder that is gone says so above the graph.
        graph.setSaveChooser([](QWidget *, const QString &, std::function<void(QString)> done) {
            done(u"/nonexistent/Exports/mind-graph-n7.png"_s);
        });
        // The chooser answers at once, so the error is in place when the picture is taken right
        // after this call.
        graph.exportPNG();
        ok &= saveScreenshot(graph, folder, u"mind-source-graph-export-failed"_s);

        MindClient::Source article;
        article.id = u"a1"_s;
        article.title = u"How rivers shape valleys"_s;
        article.type = u"url"_s;
        article.status = u"ready"_s;
        const QString path = u"/v1/mind/sources/a1/article-analysis"_s;
        // 404 stands for a source without an analysis yet and leads to the panel's empty state.
        fake.addRoute("GET", path, FakeResponse::json(404, QJsonObject {{u"error"_s, u"not analysed"_s}}));
        const QJsonObject analysed {{u"summary"_s,
                                        u"Rivers carve valleys over millennia: fast water erodes the bed and banks, "
                                        "while slower stretches deposit sediment that builds floodplains."_s},
            {u"engine"_s, u"deep-reader"_s}, {u"confidence"_s, 0.876},
            {u"outline"_s,
                QJsonArray {QJsonObject {{u"heading"_s, u"Erosion in the upper course"_s}},
                    QJsonObject {{u"heading"_s, u"Meanders and oxbow lakes"_s}},
                    QJsonObject {{u"heading"_s, u"Deposition and floodplains"_s}}}}};
        // Two answers are set for the same path and used in turn: the first run of the analysis
        // succeeds, the second meets the 502.
        fake.addRoute("POST", path, FakeResponse::json(200, analysed));
        fake.addRoute(
            "POST", path, FakeResponse::json(502, QJsonObject {{u"error"_s, u"The reader is busy; try again."_s}}));
        MindArticleAnalysisPanel panel(article, [] {});
        panel.show();
        // An empty panel looks the same before and after its first request, so the fake's own
        // count shows that the request was made; the pause after it leaves time for the answer.
        ok &= QTest::qWaitFor([&] { return fake.count("GET", path) == 1; }, 5000);
        QTest::qWait(200);
        panel.adjustSize();
        ok &= saveScreenshot(panel, folder, u"mind-article-analysis-empty"_s);
        // Holds the answer back, so the panel stays in its running state for as long as the
        // picture needs. The held count shows that the request has arrived.
        fake.holdResponses();
        panel.runButton()->click();
        ok &= QTest::qWaitFor([&] { return fake.heldCount() == 1; }, 5000);
        panel.adjustSize();
        ok &= saveScreenshot(panel, folder, u"mind-article-analysis-running"_s);
        // Lets the held answer go, and the panel moves on to the result.
        fake.releaseHeld();
        ok &= QTest::qWaitFor([&] { return panel.analysis().has_value() && !panel.busy(); }, 5000);
        panel.adjustSize();
        ok &= saveScreenshot(panel, folder, u"mind-article-analysis"_s);
        // The second run, which gets the 502.
        panel.runButton()->click();
        ok &= QTest::qWaitFor([&] { return panel.errorMessage().has_value(); }, 5000);
        panel.adjustSize();
        ok &= saveScreenshot(panel, folder, u"mind-article-analysis-failed"_s);
    }
    // The remaining groups live in other source files. Their order matters in one place: the
    // integrations group writes the research folder that the ingest group syncs.
    ok &= takeArtifactsScreenshots(folder);
    ok &= takeHighlightsScreenshots(fake, folder);
    // The same four stores as the window's, whose block has ended by now.
    ok &= takeStyleScreenshots({&cache, &outbox, &list, &packs}, folder);
    // The home's own path is got by asking for its entry "." and cleaning that off the end.
    ok &= takeIntegrationsScreenshots(
        fake, {&cache, &outbox, &list, &packs}, QDir::cleanPath(home.filePath(u"."_s)), folder);
    ok &= takeIngestSecondScreenshots(fake, folder);
    ok &= takeIngestScreenshots(fake, QDir::cleanPath(home.filePath(u"."_s)), folder);
    ok &= takeStudioScreenshots(fake, folder);
    {
        // A folder's theme picker: pictures from the catalogue, a theme without one, the
        // folder's current theme ringed.
        auto theme = [&](const QString &id, std::optional<QString> label, std::optional<QString> asset) {
            // Label and picture are optional: the theme named paper has neither.
            MindClient::FolderTheme t;
            t.id = id;
            t.label_en = std::move(label);
            t.asset_url = std::move(asset);
            return t;
        };
        MindFolderThemePickerSheet picker(u"Work"_s,
            {theme(u"dusk"_s, u"Dusk"_s, covers + u"n1.png"_s), theme(u"ember"_s, u"Ember"_s, covers + u"n3.png"_s),
                theme(u"paper"_s, std::nullopt, std::nullopt),
                theme(u"long"_s, u"A theme with a rather long name"_s, std::nullopt),
                theme(u"sea"_s, u"Sea"_s, std::nullopt)},
            u"ember"_s, false, {});
        picker.show();
        // Time for the two pictures to load from the fake.
        QTest::qWait(800);
        ok &= saveScreenshot(picker, folder, u"mind-folder-theme-picker"_s);
    }
    {
        // The look panel: the customise controls over the rules, as the Look button opens it.
        MindEnvironmentPreferencesStore prefs;
        prefs.setAccentHex(u"#3A7BD5"_s);
        prefs.setGlassBlur(12);
        // Puts a control on a window background 380 pixels wide. The frame has no parent and
        // belongs to the caller, which wraps it in a unique_ptr; the content goes with the frame.
        const auto framed = [](QWidget *content) {
            auto *frame = new QWidget;
            frame->setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(frame);
            layout->setContentsMargins(14, 12, 14, 14);
            layout->addWidget(content);
            frame->setFixedWidth(380);
            return frame;
        };
        MindEnvironmentPanel panel(prefs);
        panel.setStylePickers(MindEnvironmentPanel::styleTiles(std::nullopt, MindReadingStyleStore::shared()));
        // Before show, because changing the flags of a visible widget hides it.
        panel.setWindowFlags(Qt::Window);
        panel.show();
        QTest::qWait(200);
        ok &= saveScreenshot(panel, folder, u"mind-look-panel"_s);

        auto *customize = new MindEnvironmentCustomizeControls(prefs);
        // Owns the frame and through it the controls, so customize is valid for as long as this
        // pointer is.
        std::unique_ptr<QWidget> withError(framed(customize));
        withError->show();
        bool imported = false;
        // Hidden by its leading dot and removed after use, so it does not stay among the pictures.
        const QString tooLarge = QDir(folder).absoluteFilePath(u".too-large.png"_s);
        {
            // A real PNG first, then stretched to one byte over the limit: its size is what is
            // wrong with it, not its format.
            QImage tiny(4, 4, QImage::Format_RGB32);
            tiny.fill(Qt::gray);
            tiny.save(tooLarge, "PNG");
            QFile file(tooLarge);
            // ReadWrite keeps the content; WriteOnly alone would empty the file and lose the PNG.
            file.open(QIODevice::ReadWrite);
            file.resize(MindEnvironmentLocalImage::kMaxBytes + 1);
        }
        // The callback marks the end of the import, also of a refused one, so imported does not
        // mean that the picture was taken over.
        customize->importImage(tooLarge, [&] { imported = true; });
        ok &= QTest::qWaitFor([&] { return imported; }, 5000);
        QFile::remove(tooLarge);
        withError->adjustSize();
        ok &= saveScreenshot(*withError, folder, u"mind-customize"_s);

        const QString photo = QDir(folder).absoluteFilePath(u".photo.png"_s);
        {
            // The inner block ends the painter and the image's use before the import reads the
            // file.
            QImage picture(2400, 1600, QImage::Format_RGB32);
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, 0, 1600);
            sky.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
            sky.setColorAt(1, QColor(0xe0, 0x9f, 0x6a));
            painter.fillRect(picture.rect(), sky);
            painter.end();
            picture.save(photo, "PNG");
        }
        // Still true from the import before; without this the next wait would end at once.
        imported = false;
        customize->importImage(photo, [&] { imported = true; });
        // More time than the first import, since this picture of 2400 by 1600 pixels is read in
        // full.
        ok &= QTest::qWaitFor([&] { return imported; }, 10000);
        QFile::remove(photo);
        // The preferences are shared with the controls on screen, so position and blur are set
        // here instead of through the widgets.
        prefs.setImagePosition(MindEnvironmentImagePosition::top);
        prefs.setImageBlur(8);
        withError->adjustSize();
        ok &= saveScreenshot(*withError, folder, u"mind-customize-picture"_s);
        // Clears the imported picture through a static call, as dropping the controls and
        // preferences is not relied on for that.
        MindEnvironmentLocalImage::remove();

        auto *rules = new MindEnvironmentRulesControls(prefs);
        std::unique_ptr<QWidget> rulesFrame(framed(rules));
        // Set before the frame is shown, so that the rules are drawn with the notebook scope and
        // the automation on but not following the system.
        prefs.setScope(MindEnvironmentScope::notebook);
        prefs.setAutomationEnabled(true);
        prefs.setAutomationFollowSystem(false);
        rulesFrame->show();
        rulesFrame->adjustSize();
        QTest::qWait(100);
        ok &= saveScreenshot(*rulesFrame, folder, u"mind-rules"_s);
    }
    // Hands the pending writes to disk while the temporary home is still there.
    writer.flush();
    // The host is a local of main, so its pointer is taken back before it goes out of scope.
    MindHost::install(nullptr);
    // In a child process this is the code that the launcher above checks.
    return ok ? 0 : 1;
}
