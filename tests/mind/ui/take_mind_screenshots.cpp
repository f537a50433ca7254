// Renders the Mind window over a local fake service and saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_mind_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/ui/MindView.h"
#include "mind/ui/chat/MindChatBubbleView.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/window/MindLocalStores.h"
#include "mind/window/MindOfflineCache.h"
#include "mind/window/MindOutbox.h"
#include "mind/window/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

class SampleHost final : public MindHost
{
public:
    QString base;
    QString apiBaseURL() const override { return base; }
    QCoro::Task<QString> validAccessToken(QString) override { co_return u"token"_s; }
    QCoro::Task<void> syncHistory(QString, QString) override { co_return; }
};

QJsonObject notebook(const QString &id, const QString &title)
{
    return {{u"id"_s, id}, {u"title"_s, title}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

QJsonObject source(const QString &id, const QString &title, const QString &status)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"type"_s, u"text"_s}, {u"title"_s, title},
        {u"status"_s, status}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

QJsonObject chatMessage(const QString &id, const QString &role, const QString &content)
{
    return {{u"id"_s, id}, {u"role"_s, role}, {u"content"_s, content}, {u"created_at"_s, u"2026-12-19T10:00:00Z"_s}};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screens"_s;
    QDir().mkpath(folder);
    TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    FakeService fake;
    if (!fake.start())
        return 1;
    SampleHost host;
    host.base = fake.baseUrl(u"/v1/"_s).toString();
    MindHost::install(&host);
    fake.addRoute("GET", u"/v1/mind/notebooks"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {notebook(u"n1"_s, u"Release planning"_s), notebook(u"n2"_s, u"Reading list"_s),
                    notebook(u"n3"_s, u"Kitchen renovation"_s)}}}));
    QJsonObject detail = notebook(u"n1"_s, u"Release planning"_s);
    detail.insert(u"sources"_s,
        QJsonArray {source(u"s1"_s, u"Roadmap 2027"_s, u"ready"_s), source(u"s2"_s, u"Meeting notes"_s, u"ready"_s),
            source(u"s3"_s, u"Design review.pdf"_s, u"ready"_s)});
    fake.addRoute("GET", u"/v1/mind/notebooks/n1"_s, FakeResponse::json(200, detail));
    const QJsonArray citations {
        QJsonObject {{u"index"_s, 1}, {u"chunk_id"_s, u"k1"_s}, {u"source_id"_s, u"s1"_s},
            {u"source_title"_s, u"Roadmap 2027"_s}, {u"excerpt"_s, u"Sync ships in May; search follows in June."_s}},
        QJsonObject {{u"index"_s, 2}, {u"chunk_id"_s, u"k2"_s}, {u"source_id"_s, u"s2"_s},
            {u"source_title"_s, u"Meeting notes"_s}, {u"excerpt"_s, u"The team agreed to move search by a month."_s}}};
    QJsonObject answer = chatMessage(u"m2"_s, u"assistant"_s,
        u"Two releases are planned [1][2]:\n\n| Release | Month | Owner |\n|---|---|---|\n| Sync | May | Ana |\n"
        "| Search | June | Lev |\n\nThe move of search was agreed in the last meeting."_s);
    answer.insert(u"citations"_s, citations);
    fake.addRoute("GET", u"/v1/mind/notebooks/n1/chat"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {chatMessage(u"m1"_s, u"user"_s, u"What ships first, and when?"_s), answer,
                    chatMessage(u"m3"_s, u"user"_s, u"How do I try the sync build?"_s)}}}));
    fake.addRoute("GET", u"/v1/mind/notebooks/n1/lock"_s,
        FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"n1"_s}, {u"locked"_s, false}}));

    // The first file of a batch goes through at once, the second takes its time: the count shows.
    fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
        FakeResponse::json(201, source(u"s4"_s, u"Budget.xlsx"_s, u"processing"_s)));
    fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
        FakeResponse::json(201, source(u"s5"_s, u"Timeline.pdf"_s, u"processing"_s)).withDelay(4000));
    QStringList picked;
    for (const QString &name : {u"Budget.xlsx"_s, u"Timeline.pdf"_s}) {
        QFile file(home.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("sample") != 6)
            return 1;
        picked.append(file.fileName());
    }

    MindStoreWriter writer;
    const QString data = home.filePath(u".murmela/"_s);
    MindOfflineCache cache(data + u"mind_offline_cache.json"_s, &writer);
    MindOutbox outbox(data + u"mind_outbox.json"_s, &writer);
    MindCache list(data + u"mind_cache.json"_s, &writer);
    MindOfflinePackStore packs(data + u"mind_offline_packs"_s, &writer);
    for (const QString &id : {u"c1"_s, u"c2"_s}) {
        MindOutboxEntry entry;
        entry.id = id;
        entry.text = u"A captured thought"_s;
        entry.createdAt = u"2026-12-19T10:00:00Z"_s;
        outbox.append(entry);
    }

    bool ok = true;
    {
        MindView view(new MindWindowModel({&cache, &outbox, &list, &packs}));
        view.resize(1180, 900);
        view.show();
        ok &= QTest::qWaitFor([&] { return view.model()->notebooks().size() == 3 && !view.model()->loading(); }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-library"_s);
        view.model()->selectNotebook(u"n1"_s);
        ok &= QTest::qWaitFor([&] { return view.model()->sources().size() == 3; }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook"_s);
        view.model()->setUploadEnvironment({{}, [] { return true; }, {}});
        view.setFileChooser([&](QWidget *, std::function<void(QStringList)> done) { done(picked); });
        view.model()->setShowFileImporter(true);
        ok &= QTest::qWaitFor([&] { return view.model()->uploadDone() == 1; }, 5000);
        ok &= saveScreenshot(view, folder, u"mind-notebook-upload"_s);
        ok &= QTest::qWaitFor([&] { return !view.model()->busy(); }, 10000);
        // An answer on its way: its steps so far and the text streamed until now.
        view.model()->setStreamingContent(
            u"Install the nightly build, then sign in:\n```sh\nmurmela --channel nightly\n```\nSync starts"_s);
        // The model's changes draw the steps again: these come after the last of them.
        view.chatColumn()->setThinkingSteps(
            {{u"retrieving"_s, std::nullopt, std::nullopt}, {u"grounding"_s, std::nullopt, std::nullopt},
                {u"drafting"_s, std::nullopt, u"2 sources"_s}},
            true);
        view.chatColumn()->bubbles().at(1)->sourcesToggle()->click();
        ok &= saveScreenshot(view, folder, u"mind-chat"_s);
    }
    writer.flush();
    MindHost::install(nullptr);
    return ok ? 0 : 1;
}
