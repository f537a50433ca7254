#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "base/Paths.h"
#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/UserSteps.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the tree and the service; reached only when something broke.
constexpr int kTreeMs = 30000;

// One folder a run, so that runs side by side keep to their own files.
const QString kFolder = QStringLiteral("/tmp/murmela-mindlife-%1").arg(QCoreApplication::applicationPid());
// The add-sources sheet's line under its title: shown while the sheet is.
const QString kSheetHint = QStringLiteral("Bring files, web pages, pasted text and search results into this notebook.");
const QString kQuestion = QStringLiteral("when does the spring tide peak");
const QString kAnswer = QStringLiteral("The spring tide peaks on the 21st [1].");
const QString kLockedID = QStringLiteral("vault");
const QString kLockedTitle = QStringLiteral("Harbour accounts");
const QString kLockedLine = QStringLiteral("This notebook is locked with a password.");
const QString kCaptured = QStringLiteral("ferry leaves at seven from pier four");
const QString kExcerpt = QStringLiteral("the spring tide peaks on the 21st");
const QString kBriefingTitle = QStringLiteral("Briefing: the harbour's tides");
const QString kBriefingText = QStringLiteral("Spring tides peak on the 21st; high water at 06:12 and 18:40.");
const QString kExported = kFolder + QStringLiteral("/tide-chat.md");

// The knowledge base as the account service keeps it, for one account: notebooks, their
// sources and chats, answered over the fake's routes as the real service answers.
class FakeMind
{
public:
    explicit FakeMind(FakeService &service)
        : m_service(service)
    {
        // A notebook the account locked with a password on another device.
        m_notebooks.append(QJsonObject {{QStringLiteral("id"), kLockedID}, {QStringLiteral("title"), kLockedTitle},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-01T10:00:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-01T10:00:00Z")}});
        m_service.setHandler("GET", QStringLiteral("/v1/mind/notebooks"), [this](const RecordedRequest &) {
            QJsonArray items;
            for (const QJsonObject &notebook : std::as_const(m_notebooks))
                items.append(notebook);
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), items}});
        });
        m_service.setHandler("POST", QStringLiteral("/v1/mind/notebooks"), [this](const RecordedRequest &request) {
            const QString id = QStringLiteral("nb%1").arg(++m_created);
            QJsonObject notebook {{QStringLiteral("id"), id},
                {QStringLiteral("title"), request.jsonBody().value(QStringLiteral("title")).toString()},
                {QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:00:00Z")},
                {QStringLiteral("updated_at"), QStringLiteral("2026-12-19T10:00:00Z")}};
            m_notebooks.append(notebook);
            return FakeResponse::json(200, notebook);
        });
        m_service.setHandler("GET", QStringLiteral("/v1/mind/notebooks/*"),
            [this](const RecordedRequest &request) { return get(request); });
        m_service.setHandler("POST", QStringLiteral("/v1/mind/notebooks/*"),
            [this](const RecordedRequest &request) { return post(request); });
        m_service.setHandler("GET", QStringLiteral("/v1/mind/artifacts/*"),
            [this](const RecordedRequest &request) { return artifact(request); });
    }

    // A notebook the account made elsewhere, with one ready source.
    void addNotebook(const QString &id, const QString &title, const QString &sourceTitle)
    {
        m_notebooks.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-02T10:00:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-02T10:00:00Z")}});
        m_sources[id].append(QJsonObject {{QStringLiteral("id"), id + QStringLiteral("-s1")},
            {QStringLiteral("notebook_id"), id}, {QStringLiteral("type"), QStringLiteral("text")},
            {QStringLiteral("title"), sourceTitle}, {QStringLiteral("status"), QStringLiteral("ready")},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-02T10:00:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-02T10:00:00Z")}});
    }

private:
    FakeResponse get(const RecordedRequest &request)
    {
        const QStringList parts = request.path.mid(QStringLiteral("/v1/mind/notebooks/").size()).split(u'/');
        const QString id = parts.value(0);
        const QString what = parts.mid(1).join(u'/');
        const auto notebook = std::find_if(m_notebooks.begin(), m_notebooks.end(),
            [&](const QJsonObject &n) { return n.value(QStringLiteral("id")).toString() == id; });
        if (notebook == m_notebooks.end())
            return FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("not found")}});
        if (id == kLockedID && what != QLatin1String("lock"))
            return FakeResponse::json(403, QJsonObject {{QStringLiteral("error"), QStringLiteral("notebook locked")}});
        if (what.isEmpty()) {
            QJsonObject detail = *notebook;
            detail.insert(QStringLiteral("sources"), m_sources.value(id));
            return FakeResponse::json(200, detail);
        }
        if (what == QLatin1String("sources"))
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), m_sources.value(id)}});
        if (what == QLatin1String("chat"))
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), m_chats.value(id)}});
        if (what == QLatin1String("lock"))
            return FakeResponse::json(
                200, QJsonObject {{QStringLiteral("notebook_id"), id}, {QStringLiteral("locked"), id == kLockedID}});
        if (what == QLatin1String("chunks/c1/preview")) {
            const QJsonObject cited = m_sources.value(id).first().toObject();
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("chunk_id"), QStringLiteral("c1")},
                    {QStringLiteral("source_id"), cited.value(QStringLiteral("id"))},
                    {QStringLiteral("source_title"), cited.value(QStringLiteral("title"))},
                    {QStringLiteral("source_type"), cited.value(QStringLiteral("type"))},
                    {QStringLiteral("excerpt"), kExcerpt}});
        }
        if (what == QLatin1String("highlights"))
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), m_highlights.value(id)}});
        if (what == QLatin1String("artifacts"))
            return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), m_artifacts.value(id)}});
        // A job is done by the time it is first asked after.
        if (what.startsWith(QLatin1String("artifacts/jobs/"))) {
            QJsonObject job = m_jobs.value(what.mid(QStringLiteral("artifacts/jobs/").size()));
            if (job.isEmpty())
                return FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("no job")}});
            job.insert(QStringLiteral("status"), QStringLiteral("done"));
            job.insert(QStringLiteral("progress_pct"), 100);
            return FakeResponse::json(200, job);
        }
        return FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("no route")}});
    }

    FakeResponse artifact(const RecordedRequest &request) const
    {
        const QString id = request.path.mid(QStringLiteral("/v1/mind/artifacts/").size());
        for (const QJsonArray &artifacts : m_artifacts) {
            for (const QJsonValue &made : artifacts) {
                if (made.toObject().value(QStringLiteral("id")).toString() == id)
                    return FakeResponse::json(200, made.toObject());
            }
        }
        return FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("not found")}});
    }

    FakeResponse post(const RecordedRequest &request)
    {
        const QStringList parts = request.path.mid(QStringLiteral("/v1/mind/notebooks/").size()).split(u'/');
        const QString id = parts.value(0);
        const QString what = parts.mid(1).join(u'/');
        if (what == QLatin1String("sources"))
            return addSource(id, request);
        if (what == QLatin1String("chat"))
            return answer(id, request.jsonBody().value(QStringLiteral("message")).toString());
        if (what == QLatin1String("highlights"))
            return highlight(id, request.jsonBody());
        if (what == QLatin1String("artifacts"))
            return generate(id, request);
        return FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("no route")}});
    }

    // The answer streams in two pieces, then comes whole with its citation of the first source;
    // both turns are kept for the chat's history.
    FakeResponse answer(const QString &notebookID, const QString &question)
    {
        const QJsonArray sources = m_sources.value(notebookID);
        const QJsonObject cited = sources.isEmpty() ? QJsonObject() : sources.first().toObject();
        const QJsonObject citation {{QStringLiteral("index"), 1}, {QStringLiteral("chunk_id"), QStringLiteral("c1")},
            {QStringLiteral("source_id"), cited.value(QStringLiteral("id"))},
            {QStringLiteral("source_title"), cited.value(QStringLiteral("title"))},
            {QStringLiteral("excerpt"), QStringLiteral("the spring tide peaks on the 21st")}};
        QJsonArray &chat = m_chats[notebookID];
        chat.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("m%1").arg(chat.size() + 1)},
            {QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), question},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:01:00Z")}});
        const QString id = QStringLiteral("m%1").arg(chat.size() + 1);
        chat.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("role"), QStringLiteral("assistant")},
            {QStringLiteral("content"), kAnswer}, {QStringLiteral("citations"), QJsonArray {citation}},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:01:05Z")}});
        const QJsonObject whole {{QStringLiteral("answer"), kAnswer}, {QStringLiteral("message_id"), id},
            {QStringLiteral("citations"), QJsonArray {citation}}};
        const auto line = [](const QJsonObject &event) {
            return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n";
        };
        return FakeResponse::events({line({{QStringLiteral("delta"), kAnswer.left(16)}}),
                                        line({{QStringLiteral("delta"), kAnswer.mid(16)}}), line(whole)},
            50);
    }

    FakeResponse highlight(const QString &notebookID, QJsonObject body)
    {
        QJsonArray &highlights = m_highlights[notebookID];
        body.insert(QStringLiteral("id"), QStringLiteral("h%1").arg(highlights.size() + 1));
        body.insert(QStringLiteral("notebook_id"), notebookID);
        body.insert(QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:02:00Z"));
        body.insert(QStringLiteral("updated_at"), QStringLiteral("2026-12-19T10:02:00Z"));
        highlights.append(body);
        return FakeResponse::json(200, body);
    }

    // The studio asks for a job ("?async=1"), polls it and then fetches what it made; the
    // artifact is written as the job starts.
    FakeResponse generate(const QString &notebookID, const RecordedRequest &request)
    {
        const QString type = request.jsonBody().value(QStringLiteral("type")).toString();
        QJsonArray &artifacts = m_artifacts[notebookID];
        const QString artifactID = QStringLiteral("a%1").arg(artifacts.size() + 1);
        artifacts.append(QJsonObject {{QStringLiteral("id"), artifactID}, {QStringLiteral("notebook_id"), notebookID},
            {QStringLiteral("type"), type}, {QStringLiteral("title"), kBriefingTitle},
            {QStringLiteral("body_text"), kBriefingText},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:03:00Z")}});
        const QString jobID = QStringLiteral("j%1").arg(m_jobs.size() + 1);
        const QJsonObject job {{QStringLiteral("id"), jobID}, {QStringLiteral("user_id"), QStringLiteral("u1")},
            {QStringLiteral("notebook_id"), notebookID}, {QStringLiteral("artifact_type"), type},
            {QStringLiteral("plan"), QStringLiteral("free")}, {QStringLiteral("opts"), QJsonObject()},
            {QStringLiteral("status"), QStringLiteral("queued")}, {QStringLiteral("attempts"), 0},
            {QStringLiteral("artifact_id"), artifactID},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:03:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-19T10:03:00Z")}};
        m_jobs.insert(jobID, job);
        if (request.query.queryItemValue(QStringLiteral("async")) != QLatin1String("1"))
            return FakeResponse::json(200, artifacts.last().toObject());
        return FakeResponse::json(200, job);
    }

    // A file arrives as a multipart upload, a website or a text as JSON.
    FakeResponse addSource(const QString &notebookID, const RecordedRequest &request)
    {
        QString type = QStringLiteral("text");
        QString title;
        if (request.header("content-type").startsWith("multipart/")) {
            static const QRegularExpression filename(QStringLiteral("filename=\"([^\"]*)\""));
            title = filename.match(QString::fromUtf8(request.body)).captured(1);
            type = QStringLiteral("file");
        } else {
            const QJsonObject body = request.jsonBody();
            title = body.value(QStringLiteral("url")).toString();
            if (!title.isEmpty())
                type = QStringLiteral("website");
            else
                title = body.value(QStringLiteral("title")).toString();
        }
        QJsonArray &sources = m_sources[notebookID];
        const QJsonObject source {
            {QStringLiteral("id"), QStringLiteral("%1-s%2").arg(notebookID).arg(sources.size() + 1)},
            {QStringLiteral("notebook_id"), notebookID}, {QStringLiteral("type"), type},
            {QStringLiteral("title"), title}, {QStringLiteral("status"), QStringLiteral("ready")},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-19T10:00:00Z")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-12-19T10:00:00Z")}};
        sources.append(source);
        return FakeResponse::json(200, source);
    }

    FakeService &m_service;
    QList<QJsonObject> m_notebooks;
    int m_created = 0;
    QHash<QString, QJsonArray> m_sources;
    QHash<QString, QJsonArray> m_chats;
    QHash<QString, QJsonArray> m_highlights;
    QHash<QString, QJsonArray> m_artifacts;
    QHash<QString, QJsonObject> m_jobs;
};

} // namespace

// Mind in the real murmela as a person meets it: opened from the tray, a notebook made, sources
// added, a question asked; started again without the service, the offline copy shows.
class TestMindLife : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestMindLife(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_port = m_service.port();
        routeSignedInAccount(m_service);
        m_mind = std::make_unique<FakeMind>(m_service);
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }
    void cleanupTestCase() { QDir(kFolder).removeRecursively(); }

    void aNotebooksWholeLife()
    {
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString opened = m_rig.openFromTray(QStringLiteral("Mind"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        // A notebook locked on another device asks for its password.
        QVERIFY(clickSettled(kLockedTitle));
        QVERIFY(waitForNamed(kLockedLine));
        QVERIFY(waitForNamed(QStringLiteral("Unlock")));
        QVERIFY(pressNamed(QStringLiteral("Library")));
        QVERIFY(pressNamed(QStringLiteral("New Notebook")));
        QVERIFY(pressNamed(QStringLiteral("Add Sources")));
        QVERIFY(pressNamed(QStringLiteral("Upload Files…")));
        // A path typed into the file dialog as a person types it.
        QVERIFY(QDir().mkpath(kFolder));
        const QString file = kFolder + QStringLiteral("/tide-tables.txt");
        QVERIFY(writeFile(file, "High water at 06:12 and 18:40; the spring tide peaks on the 21st."));
        QVERIFY(enterPath(file));
        QVERIFY(pressNamed(QStringLiteral("Upload 1 file")));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_service.count("POST", QStringLiteral("/v1/mind/notebooks/nb1/sources")), 1, kTreeMs);

        // Uploaded, the sheet closes by itself and the sources list the file.
        QVERIFY(waitForNamed(QStringLiteral("tide-tables.txt")));
        QVERIFY(waitUntilGone(kSheetHint));

        // A web page by its address, on the sheet's second channel.
        QVERIFY(pressNamed(QStringLiteral("Add")));
        QVERIFY(pressNamed(QStringLiteral("Websites")));
        const auto addressField = [](const Element &e) { return e.editable && !e.multiLine && e.text.isEmpty(); };
        // The channel's page shows its field and its button at once.
        QVERIFY(waitForNamed(QStringLiteral("Add page")));
        const std::optional<Element> address = focusLast(addressField);
        QVERIFY(address);
        // The press comes over the accessibility bus, the keys over the display: it waits until
        // the field reads the whole address.
        QVERIFY(typeInto(*address, QStringLiteral("https://tides.example.org/harbour")));
        QVERIFY(pressNamed(QStringLiteral("Add page")));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_service.count("POST", QStringLiteral("/v1/mind/notebooks/nb1/sources")), 2, kTreeMs);
        QCOMPARE(m_service.requests("POST", QStringLiteral("/v1/mind/notebooks/nb1/sources"))
                     .last()
                     .jsonBody()
                     .value(QStringLiteral("url"))
                     .toString(),
            QStringLiteral("https://tides.example.org/harbour"));
        // The sheet stays for more; Escape closes it, and both sources are listed.
        QVERIFY(waitForNamed(QStringLiteral("https://tides.example.org/harbour")));
        QVERIFY(m_rig.tapChord({XK_Escape}));
        QVERIFY(waitUntilGone(kSheetHint));
        QVERIFY(waitForNamed(QStringLiteral("tide-tables.txt")));

        // A question typed into the composer; the answer streams in with its citation.
        // The composer is the chat column's one field, before the sources column's.
        const auto composer = [](const Element &e) { return e.editable && e.text.isEmpty(); };
        QVERIFY(focusFirst(composer));
        QVERIFY(type(kQuestion));
        QVERIFY(m_rig.tapChord({XK_Return}));
        QTRY_COMPARE_WITH_TIMEOUT(m_service.count("POST", QStringLiteral("/v1/mind/notebooks/nb1/chat")), 1, kTreeMs);
        QCOMPARE(m_service.requests("POST", QStringLiteral("/v1/mind/notebooks/nb1/chat"))
                     .first()
                     .jsonBody()
                     .value(QStringLiteral("message"))
                     .toString(),
            kQuestion);
        QVERIFY(waitForNamed(kAnswer));
        // Streamed, then whole in its bubble with the bubble's actions.
        QVERIFY(waitForNamed(QStringLiteral("Save insight")));
        // The answer's own list of sources, under it (the sources column has a "Sources" too).
        const std::optional<Element> answer = find([](const Element &e) { return e.name == kAnswer; });
        QVERIFY(answer);
        const auto answersSources = [&](const Element &e) {
            return e.name == QStringLiteral("Sources") && e.frame.top() >= answer->frame.bottom()
                && e.frame.left() >= answer->frame.left();
        };
        QVERIFY(QTest::qWaitFor([&] { return bool(find(answersSources)); }, kTreeMs));

        // The citation opens its passage from a screen reader's press, and the passage is kept as
        // a highlight.
        QVERIFY(m_tree.press(*find(answersSources)));
        QVERIFY(pressNamed(QStringLiteral("[1] tide-tables.txt")));
        QVERIFY(waitForNamed(QStringLiteral("Cited passage")));
        QVERIFY(pressNamed(QStringLiteral("Save as highlight")));
        QVERIFY(waitForNamed(QStringLiteral("Saved as highlight")));
        const QList<RecordedRequest> highlights
            = m_service.requests("POST", QStringLiteral("/v1/mind/notebooks/nb1/highlights"));
        QCOMPARE(highlights.size(), 1);
        QCOMPARE(highlights.first().jsonBody().value(QStringLiteral("quote")).toString(), kExcerpt);
        QCOMPARE(highlights.first().jsonBody().value(QStringLiteral("source_id")).toString(), QStringLiteral("nb1-s1"));
        QVERIFY(pressNamed(QStringLiteral("Cancel")));
        QVERIFY(waitUntilGone(QStringLiteral("Cited passage")));
        // A menu opened before the window is active again would close as the window becomes it.
        QVERIFY(waitForActiveWindow(QStringLiteral("Mind")));

        // A briefing from the studio's reports, chosen in the tile's menu as a screen reader's
        // user does: the press opens it, the keys pick the second entry.
        QVERIFY(pressNamed(QStringLiteral("Reports")));
        QVERIFY(m_rig.tapChord({XK_Down}) && m_rig.tapChord({XK_Down}) && m_rig.tapChord({XK_Return}));
        QVERIFY(waitForNamed(kBriefingTitle));
        const QList<RecordedRequest> generated
            = m_service.requests("POST", QStringLiteral("/v1/mind/notebooks/nb1/artifacts"));
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated.first().jsonBody().value(QStringLiteral("type")).toString(), QStringLiteral("briefing"));
        // It opens to be read and edited, and closes.
        QVERIFY(QTest::qWaitFor(
            [&] { return bool(find([](const Element &e) { return e.editable && e.text == kBriefingText; })); },
            kTreeMs));
        std::optional<Element> close;
        for (const Element &e : elements()) {
            if (e.name == QStringLiteral("Close"))
                close = e;
        }
        QVERIFY(close && m_tree.press(*close));
        QVERIFY(QTest::qWaitFor(
            [&] { return !find([](const Element &e) { return e.editable && e.text == kBriefingText; }); }, kTreeMs));
        QVERIFY(waitForActiveWindow(QStringLiteral("Mind")));
        // The studio's list now holds it, under its title.
        QVERIFY(waitForNamed(kBriefingTitle));

        // The chat as Markdown, saved where the user types; the file holds both turns. A screen
        // reader's press opens the menu before it is answered, so the keys that take its first
        // entry reach it (after a pointer's click they could come before the menu was open).
        QVERIFY(pressNamed(QStringLiteral("Export")));
        QVERIFY(m_rig.tapChord({XK_Down}) && m_rig.tapChord({XK_Return}));
        QVERIFY(enterPath(kExported, true));
        if (!QTest::qWaitFor([] { return QFileInfo::exists(kExported); }, kTreeMs)) {
            QString error;
            m_rig.screenshot(&error).save(QStringLiteral("/tmp/mindlife-export-failed.png"));
            QFAIL(qPrintable(describe(elements()) + u'\n' + m_rig.log().right(4000)));
        }
        QFile exported(kExported);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(exported.readAll());
        QVERIFY2(markdown.contains(kQuestion) && markdown.contains(kAnswer), qPrintable(markdown));

        // Back in the library and into the notebook again with the pointer, as often as wanted.
        for (int again = 0; again < 2; ++again) {
            QVERIFY(pressNamed(QStringLiteral("Library")));
            QVERIFY(clickSettled(QStringLiteral("Untitled notebook")));
            QVERIFY(waitForNamed(kAnswer));
        }

        // Started again with the service down: the offline copy shows the notebook, its sources
        // and its chat, and the locked one stays locked.
        // Ended once the answer is in the offline copy on disk, as it is soon after it shows.
        const auto offlineCopy = [] {
            QFile file(Paths::dataDir() + QStringLiteral("/mind_offline_cache.json"));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(offlineCopy().contains(kAnswer), qPrintable(offlineCopy().left(2000)), kTreeMs);
        m_service.stop();
        // With the service gone every call of the new start fails, as the test wants.
        m_rig.expectError(QStringLiteral("Connection refused"));
        const QString relaunched = m_rig.relaunch();
        QVERIFY2(relaunched.isEmpty(), qPrintable(relaunched));
        const QString reopened = m_rig.openFromTray(QStringLiteral("Mind"));
        QVERIFY2(reopened.isEmpty(), qPrintable(reopened));
        QVERIFY(clickSettled(kLockedTitle));
        QVERIFY(waitForNamed(kLockedLine));
        QVERIFY(!find([](const Element &e) { return e.name == QStringLiteral("tide-tables.txt"); }));
        QVERIFY(pressNamed(QStringLiteral("Library")));
        QVERIFY(clickSettled(QStringLiteral("Untitled notebook")));
        for (const QString &shown : {QStringLiteral("tide-tables.txt"),
                 QStringLiteral("https://tides.example.org/harbour"), kQuestion, kAnswer})
            QVERIFY2(waitForNamed(shown), qPrintable(shown));
    }

    // Text sent to Mind from the desktop's service entry while the service is down waits in the
    // outbox; the Mind window's banner shows it, and it arrives once the service is back.
    void aCaptureMadeOfflineArrivesLater()
    {
        m_service.stop();
        // With the service gone every call of the start fails, and the capture waits; then it goes.
        m_rig.expectError(QStringLiteral("Connection refused"));
        m_rig.expectNotice(QStringLiteral("Queued for Mind: .*"));
        m_rig.expectNotice(QStringLiteral("Saved to Mind"));
        // The address the service answers at again later.
        const QString launched = launchSignedIn(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port));
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        // Copied in another application, as a person copies what they want kept.
        const QString focused = m_rig.focus(DictationRig::Target::GtkEntry);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        QVERIFY(m_rig.copyInTarget(kCaptured));
        QCOMPARE(m_rig.runBeside({QStringLiteral("--service"), QStringLiteral("save-to-mind")}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().contains(QLatin1String("Service save-to-mind: ")), kTreeMs);

        const QString opened = m_rig.openFromTray(QStringLiteral("Mind"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(waitForNamed(QStringLiteral("Captures waiting to reach Mind: 1")));

        QVERIFY2(m_service.start(m_port), qPrintable(m_service.errorString()));
        QVERIFY(pressNamed(QStringLiteral("Send now")));
        const auto arrived = [&] {
            for (const RecordedRequest &request : m_service.requests()) {
                if (request.method == "POST" && request.path.endsWith(QLatin1String("/sources"))
                    && request.jsonBody().value(QStringLiteral("text")).toString() == kCaptured)
                    return true;
            }
            return false;
        };
        if (!QTest::qWaitFor(arrived, kTreeMs)) {
            QStringList asked;
            for (const RecordedRequest &r : m_service.requests())
                asked << QString::fromLatin1(r.method) + u' ' + r.path + u' ' + QString::fromUtf8(r.body.left(200));
            QFAIL(qPrintable(asked.join(u'\n') + u'\n' + m_rig.log().right(2500)));
        }
        QVERIFY(waitUntilGone(QStringLiteral("Captures waiting to reach Mind: 1")));
    }

    // A notebook's link, opened from a browser, starts a second murmela that hands it to the
    // running one: Mind comes forward with that notebook open, not just its library.
    void aNotebookLinkOpensTheNotebook()
    {
        const QString id = QStringLiteral("moon-notes");
        const QString sourceTitle = QStringLiteral("moon-phases.txt");
        m_mind->addNotebook(id, QStringLiteral("Moon phases"), sourceTitle);
        const QString launched = launchSignedIn(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port));
        QVERIFY2(launched.isEmpty(), qPrintable(launched));

        QCOMPARE(m_rig.runBeside({QStringLiteral("murmela://mind/notebook/") + id}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_service.count("GET", QStringLiteral("/v1/mind/notebooks/") + id) >= 1, kTreeMs);
        QVERIFY(waitForActiveWindow(QStringLiteral("Mind")));
        // Its sources column lists its source: the notebook is open.
        QVERIFY(waitForNamed(sourceTitle));
    }

private:
    // Focuses the last shown element that `matches` (the newest sheet's, when several do).
    std::optional<Element> focusLast(const std::function<bool(const Element &)> &matches)
    {
        std::optional<Element> last;
        for (const Element &e : elements()) {
            if (matches(e))
                last = e;
        }
        return last && focus(*last) ? last : std::nullopt;
    }

    bool focusFirst(const std::function<bool(const Element &)> &matches)
    {
        const std::optional<Element> first = find(matches);
        return first && focus(*first);
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    FakeService m_service;
    quint16 m_port = 0;
    std::unique_ptr<FakeMind> m_mind;
};

MURMELA_DICTATION_RIG_MAIN(TestMindLife)
#include "tst_mindlife.moc"
