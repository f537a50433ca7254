/*
 * Exercises the notebook library at three depths: pure functions on hand-made notebooks and
 * folders, the drag payload and unlock token store, and the grid model against a fake HTTP
 * service. In the service tests a rig starts the fake server, routes are added, a window model is
 * built on the rig's stores, and the grid model is built on the window's callbacks. Actions on the
 * grid then show up as recorded requests and as the grid's message. Each test builds its own rig
 * or backend, so request counts start afresh; the app language, set once before the first test, is
 * the state they share.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/library/MindLibrary.h"
#include "mind/library/MindLibraryGridModel.h"
#include "support/OptionalTextMetaType.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/FakeSecretBackend.h"
#include "mind/MindWindowRig.h"

// QTest::addColumn and QFETCH need these as meta types. The macro has to stand outside any
// namespace, hence the qualified names.
Q_DECLARE_METATYPE(murmela::MindClient::Notebook)
Q_DECLARE_METATYPE(murmela::MindLibraryTab)
Q_DECLARE_METATYPE(murmela::MindLibrarySort)

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using murmela::test::t;

// The default time "t" is no readable timestamp, so a test about dates or order has to pass its
// own. Opened and team keep absent and empty text apart, since several rows depend on that
// difference.
MindClient::Notebook notebook(const QString &id, const QString &title, const QString &updated = u"t"_s,
    std::optional<QString> opened = {}, std::optional<QString> team = {})
{
    MindClient::Notebook made;
    made.id = id;
    made.title = title;
    made.updated_at = updated;
    made.last_opened_at = opened;
    made.team_id = team;
    return made;
}

// Keeps the list order, so comparing the ids checks sorting as well as filtering.
QStringList ids(const QList<MindClient::Notebook> &list)
{
    QStringList out;
    for (const auto &n : list)
        out.append(n.id);
    return out;
}

// The name is "F" plus the id, so a label such as "F2" in the move rows names its folder directly.
MindClient::NotebookFolder folder(
    const QString &id, std::optional<QString> parent = {}, std::optional<QString> icon = {})
{
    MindClient::NotebookFolder made;
    made.id = id;
    made.name = u"F"_s + id;
    made.parent_id = parent;
    made.icon = icon;
    return made;
}

} // namespace

class TestMindLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before any test or its data function. The language must be settled by then,
    // because rows look up translated sentences while they are built and also spell out English
    // text such as "1 source".
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void filterAndSort_data()
    {
        // Recent order uses the opening time when there is one, so a sorts by 2020 although it was
        // updated in December 2026. That ties it with d, and the tie keeps the list order: a, then
        // d.
        QTest::addColumn<MindLibraryTab>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<MindLibrarySort>("sort");
        QTest::addColumn<QStringList>("shown");
        // a: "alpha", opened long ago but updated later; b: "Beta", team; c: "gamma PLANNING";
        // d: "café", same key as a; e: own with an empty team id.
        QTest::newRow("recent, never opened by updated_at")
            << MindLibraryTab::All << QString() << MindLibrarySort::Recent
            << QStringList {u"c"_s, u"b"_s, u"e"_s, u"a"_s, u"d"_s};
        // A plain code-point comparison would put "Beta" before "alpha", because capitals come
        // first; the expected order begins with a.
        QTest::newRow("title, case-insensitive") << MindLibraryTab::All << QString() << MindLibrarySort::Title
                                                 << QStringList {u"a"_s, u"b"_s, u"d"_s, u"e"_s, u"c"_s};
        QTest::newRow("spaces filter nothing") << MindLibraryTab::All << u"   "_s << MindLibrarySort::Recent
                                               << QStringList {u"c"_s, u"b"_s, u"e"_s, u"a"_s, u"d"_s};
        // The query is trimmed and matched inside the title without regard to case: "  Plan "
        // finds "gamma PLANNING".
        QTest::newRow("plan in any case, spaced")
            << MindLibraryTab::All << u"  Plan "_s << MindLibrarySort::Recent << QStringList {u"c"_s};
        QTest::newRow("no accent folding")
            << MindLibraryTab::All << u"cafe"_s << MindLibrarySort::Recent << QStringList {};
        // Only b has a team id with text in it. The empty team id of e counts as none, so e stays
        // among the user's own.
        QTest::newRow("mine hides team notebooks") << MindLibraryTab::Mine << QString() << MindLibrarySort::Title
                                                   << QStringList {u"a"_s, u"d"_s, u"e"_s, u"c"_s};
    }

    void filterAndSort()
    {
        QFETCH(MindLibraryTab, tab);
        QFETCH(QString, query);
        QFETCH(MindLibrarySort, sort);
        const QList<MindClient::Notebook> list {
            notebook(u"a"_s, u"alpha"_s, u"2026-12-18T00:00:00Z"_s, u"2020-01-01T00:00:00Z"_s),
            notebook(u"b"_s, u"Beta"_s, u"2026-11-01T00:00:00Z"_s, {}, u"team1"_s),
            notebook(u"c"_s, u"gamma PLANNING"_s, u"2026-12-01T00:00:00Z"_s),
            notebook(u"d"_s, u"café"_s, u"2020-01-01T00:00:00Z"_s),
            notebook(u"e"_s, u"epsilon"_s, u"2026-01-01T00:00:00Z"_s, {}, u""_s),
        };
        QTEST(ids(MindLibrary::filtered(list, tab, query, sort)), "shown");
    }

    // Calendar days in local time: late yesterday evening read just after midnight is yesterday.
    void metaLine_data()
    {
        QTest::addColumn<MindClient::Notebook>("notebook");
        QTest::addColumn<QString>("meta");
        // Must equal the moment passed in metaLine(), five minutes past midnight, or the expected
        // days no longer fit.
        const QDateTime now(QDate(2026, 12, 19), QTime(0, 5));
        // Built in local time and then written as UTC, so the calendar day comes out the same in
        // whatever zone the test runs. This is 15 minutes before now, yet the day before.
        const QString lateYesterday = QDateTime(QDate(2026, 12, 18), QTime(23, 50)).toUTC().toString(Qt::ISODateWithMs);
        const QString dot = u" \u00B7 "_s;
        MindClient::Notebook plain
            = notebook(u"a"_s, u"A"_s, QDateTime(QDate(2026, 12, 19), QTime(0, 1)).toUTC().toString(Qt::ISODate));
        plain.artifact_count = 0;
        QTest::newRow("no counts, today") << plain << u"0 sources"_s + dot + t(u"mind.library.activityToday");
        // The update time "x" cannot be read, so the expected "yesterday" can come only from the
        // opening time.
        MindClient::Notebook counted = notebook(u"a"_s, u"A"_s, u"x"_s, lateYesterday);
        counted.source_count = 1;
        counted.artifact_count = 3;
        QTest::newRow("counts, yesterday across midnight")
            << counted << u"1 source"_s + dot + u"3 studio items"_s + dot + t(u"mind.library.activityYesterday");
        // An empty opening time is treated like an absent one. The artifact count of -2 leaves out
        // the studio items part, just as 0 does.
        MindClient::Notebook emptyOpened = notebook(u"a"_s, u"A"_s, lateYesterday, u""_s);
        emptyOpened.artifact_count = -2;
        QTest::newRow("empty last_opened_at uses updated_at")
            << emptyOpened << u"0 sources"_s + dot + t(u"mind.library.activityYesterday");
        // A date without a time yields no activity text, but the separator after the source count
        // remains.
        QTest::newRow("date only does not read") << notebook(u"a"_s, u"A"_s, u"2026-12-19"_s) << u"0 sources"_s + dot;
        // Two days ahead is neither today nor yesterday, so the day is written out in the system
        // locale's short format. The expectation uses the same locale and therefore holds on
        // differently configured machines.
        const QDate future(2026, 12, 21);
        QTest::newRow("future day as a date")
            << notebook(u"a"_s, u"A"_s, QDateTime(future, QTime(12, 0)).toUTC().toString(Qt::ISODate))
            << u"0 sources"_s + dot + QLocale::system().toString(future, QLocale::ShortFormat);
    }

    void metaLine()
    {
        // The fetched variable hides the helper function notebook() for the rest of this method.
        QFETCH(MindClient::Notebook, notebook);
        QTEST(MindLibrary::cardMeta(notebook, QDateTime(QDate(2026, 12, 19), QTime(0, 5))), "meta");
    }

    void displayIconAndStubHue()
    {
        // An empty icon falls back to the first character of the title after leading spaces are
        // skipped, here "é".
        MindClient::Notebook n = notebook(u"a"_s, u"  éclair notes"_s);
        n.icon = u""_s;
        QCOMPARE(MindLibrary::displayIcon(n), u"é"_s);
        // Only an empty or absent icon triggers the fallback; a single space is kept as the icon.
        n.icon = u" "_s;
        QCOMPARE(MindLibrary::displayIcon(n), u" "_s);
        // With no icon and a title of nothing but whitespace there is no character to take, so the
        // fixed notebook emoji is used.
        n.icon.reset();
        n.title = u" \n "_s;
        QCOMPARE(MindLibrary::displayIcon(n), u"\U0001F4D3"_s);
        // 2^63 mod 360 is 8: the most negative hash has a magnitude, not an overflow.
        QCOMPARE(MindLibrary::stubHue(std::numeric_limits<qint64>::min()), 8.0 / 360.0);
        // The magnitude is taken before the remainder: 361 mod 360 is 1. A signed remainder would
        // give -1 and a negative hue.
        QCOMPARE(MindLibrary::stubHue(-361), 1.0 / 360.0);
        QCOMPARE(MindLibrary::stubHueOfTitle(u"Same"_s), MindLibrary::stubHueOfTitle(u"Same"_s));
    }

    void coverStates_data()
    {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("shimmer");
        QTest::addColumn<bool>("failed");
        // Three independent answers are checked per row: whether the address is usable, whether
        // the cover is pending and whether it failed. The status is compared without regard to
        // case, and a usable address does not exclude pending or failed.
        QTest::newRow("https, pending in capitals")
            << std::optional(u"https://c.example/a.png"_s) << std::optional(u"PENDING"_s) << true << true << false;
        QTest::newRow("http, Failed") << std::optional(u"http://c.example/a.png"_s) << std::optional(u"Failed"_s)
                                      << true << false << true;
        // Only http and https addresses count as covers. The status "ready" is neither pending nor
        // failed, so all three answers are false.
        QTest::newRow("file address is no cover")
            << std::optional(u"file:///etc/passwd"_s) << std::optional(u"ready"_s) << false << false << false;
        QTest::newRow("empty, no status")
            << std::optional(u""_s) << std::optional<QString>() << false << false << false;
        QTest::newRow("unparsable") << std::optional(u"ht tp://x"_s) << std::optional<QString>() << false << false
                                    << false;
    }

    void coverStates()
    {
        QFETCH(std::optional<QString>, url);
        QFETCH(std::optional<QString>, status);
        MindClient::Notebook n = notebook(u"a"_s, u"A"_s);
        n.cover_url = url;
        n.cover_status = status;
        QTEST(MindLibrary::coverURL(n.cover_url).has_value(), "loads");
        QTEST(MindLibrary::coverPending(n), "shimmer");
        QTEST(MindLibrary::coverFailed(n), "failed");
    }

    void dragPayload_data()
    {
        QTest::addColumn<QString>("id");
        // These characters need escaping in JSON, so an id pasted unescaped between quotes would
        // not survive the round trip.
        QTest::newRow("quotes and backslashes") << u"a\"b\\c"_s;
        QTest::newRow("non-ASCII") << u"блокнот-ß-\U0001F4D3"_s;
    }

    void dragPayload()
    {
        QFETCH(QString, id);
        QMimeData mime;
        // Goes through real MIME data rather than the JSON alone, so writer and reader must also
        // agree on the format name.
        MindNotebookDragPayload {id}.writeTo(mime);
        QVERIFY(mime.hasFormat(u"application/json"_s));
        const auto back = MindNotebookDragPayload::readFrom(mime);
        QVERIFY(back);
        QCOMPARE(back->notebookID, id);
    }

    void foreignJsonIsRefused_data()
    {
        // The payload travels as plain application/json, a type that unrelated drags can carry
        // too. A payload is accepted only from an object whose notebookID is a non-empty string.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("other object") << QByteArray(R"({"title":"x"})");
        QTest::newRow("number id") << QByteArray(R"({"notebookID":7})");
        QTest::newRow("empty id") << QByteArray(R"({"notebookID":""})");
        QTest::newRow("array") << QByteArray(R"(["a"])");
        QTest::newRow("not JSON") << QByteArray("notebookID");
    }

    void foreignJsonIsRefused()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!MindNotebookDragPayload::fromJson(json));
    }

    void twoLevelMoveRows()
    {
        // Folder 3 sits on a third level and folder 5 names a parent that is not in the list;
        // neither gets a row. Folder 4 has an empty parent id, which counts as top level.
        const QList<MindClient::NotebookFolder> folders {folder(u"1"_s), folder(u"2"_s, u"1"_s), folder(u"3"_s, u"2"_s),
            folder(u"4"_s, u""_s, u" \U0001F3E0\n"_s), folder(u"5"_s, u"missing"_s), folder(u"6"_s, {}, u"  "_s)};
        const auto rows = MindLibrary::moveRows(folders, u"All"_s);
        QStringList labels;
        QList<std::optional<QString>> targets;
        for (const auto &row : rows) {
            labels.append(row.label);
            targets.append(row.folderID);
        }
        // A child is indented by two spaces, and an absent icon becomes the folder emoji. Icons
        // are trimmed: folder 4 loses its space and line break, while the blank icon of folder 6
        // trims to nothing and leaves only the separating space in " F6".
        QCOMPARE(
            labels, (QStringList {u"All"_s, u"\U0001F4C1 F1"_s, u"  \U0001F4C1 F2"_s, u"\U0001F3E0 F4"_s, u" F6"_s}));
        QCOMPARE(targets, (QList<std::optional<QString>> {std::nullopt, u"1"_s, u"2"_s, u"4"_s, u"6"_s}));
        // Below folder 1 only folder 2 counts, since 3 is a grandchild. With no folder open the
        // strip holds the top level, 1, 4 and 6; folder 5 is not promoted to it.
        QCOMPARE(MindLibrary::stripFolders(folders, u"1"_s).size(), 1);
        QCOMPARE(MindLibrary::stripFolders(folders, std::nullopt).size(), 3);
    }

    // Pin, copy, archive and move reload the library whether the service took them or not, and a
    // failure is said in a sentence, also when the notebook's identifier cannot be sent at all.
    void reloadAfterAFailedCall_data()
    {
        // An empty path marks a row whose id is refused before anything is sent, so no route is
        // set up for it. The operation number selects the call in the test body: 0 pin, 1
        // duplicate, 2 archive, 3 move.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error");
        const QString service = AppLanguageStore::shared().t(u"mind.error.service");
        const QString notSent = AppLanguageStore::shared().t(u"mind.error.notSent");
        QTest::newRow("pin") << QByteArray("PUT") << u"/v1/mind/notebooks/A"_s << 0 << u"A"_s << service;
        QTest::newRow("duplicate") << QByteArray("POST") << u"/v1/mind/notebooks/A/duplicate"_s << 1 << u"A"_s
                                   << service;
        QTest::newRow("archive") << QByteArray("POST") << u"/v1/mind/notebooks/A/archive"_s << 2 << u"A"_s << service;
        QTest::newRow("pin, refused id") << QByteArray("PUT") << QString() << 0 << u".."_s << notSent;
        QTest::newRow("duplicate, refused id") << QByteArray("POST") << QString() << 1 << u".."_s << notSent;
        QTest::newRow("archive, refused id") << QByteArray("POST") << QString() << 2 << u".."_s << notSent;
        QTest::newRow("move, refused id") << QByteArray("POST") << QString() << 3 << u".."_s << notSent;
    }

    void reloadAfterAFailedCall()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, operation);
        QFETCH(QString, id);
        QFETCH(QString, error);
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        if (!path.isEmpty())
            rig.fake.addRoute(method, path, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        MindWindowModel window(rig.stores());
        runTask(window.reload());
        MindLibraryGridModel grid(window.mindDetailCallbacks());
        // A copy, so the id can be replaced by ".." without touching the window's list. The window
        // has to be reloaded first, or there would be no first notebook to copy.
        MindClient::Notebook a = window.notebooks().first();
        a.id = id;
        // Counted after the window's own reload, so the later lists + 1 measures just the reload
        // that the failed operation causes.
        const int lists = rig.fake.count("GET", u"/v1/mind/notebooks"_s);
        if (operation == 0)
            runTask(grid.togglePin(a));
        else if (operation == 1)
            runTask(grid.duplicateNotebook(a));
        else if (operation == 2)
            runTask(grid.archiveNotebook(a, true));
        else
            runTask(grid.moveNotebook(a, u"f1"_s));
        // Counts by method across all addresses, so a refused id that still went out under some
        // unexpected path would be noticed. The reload does not disturb the count because it is a
        // GET.
        int sent = 0;
        for (const RecordedRequest &request : rig.fake.requests())
            sent += request.method == method;
        QCOMPARE(sent, path.isEmpty() ? 0 : 1);
        QCOMPARE(rig.fake.count("GET", u"/v1/mind/notebooks"_s), lists + 1);
        QVERIFY(grid.message());
        QVERIFY2(grid.message()->contains(error), qPrintable(*grid.message()));
        // The service's raw error text "down" must not reach the user.
        QVERIFY(!grid.message()->contains(u"down"_s));
    }

    void aFailedThemeChangeSaysSo()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.fake.addRoute("PATCH", u"/v1/mind/notebook-folders/f1"_s,
            FakeResponse::json(500, QJsonObject {{u"error"_s, u"no themes today"_s}}));
        MindWindowModel window(rig.stores());
        MindLibraryGridModel grid(window.mindDetailCallbacks());
        runTask(grid.applyFolderTheme(u"f1"_s, u"forest"_s));
        // The service's own words go to the log, the sentence to the user.
        QCOMPARE(grid.message(),
            std::optional(AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"mind.library.themeFailed"),
                {AppLanguageStore::shared().t(u"mind.error.service")})));
    }

    void unlockTokens()
    {
        FakeSecretBackend backend;
        MindNotebookKeychain keychain(&backend);
        const QString service = u"io.murmela.mind.notebook-unlock"_s;
        // The second save for n1 replaces the first instead of adding an entry, so three saves
        // leave two items. Entries are keyed by the service name and "mind-notebook-" plus the
        // notebook id.
        runTask(keychain.saveUnlockToken(u"n1"_s, u"first"_s));
        runTask(keychain.saveUnlockToken(u"n1"_s, u"second"_s));
        runTask(keychain.saveUnlockToken(u"n2"_s, u"other"_s));
        QCOMPARE(backend.items.size(), 2);
        QCOMPARE(backend.items.value({service, u"mind-notebook-n1"_s}), QByteArray("second"));
        QCOMPARE(keychain.known(u"n1"_s), std::optional(u"second"_s));
        // Deleting n1 must leave n2 readable, and deleting a token that was never stored passes
        // quietly.
        runTask(keychain.deleteUnlockToken(u"n1"_s));
        QCOMPARE(runTask(keychain.loadUnlockToken(u"n1"_s)), std::optional<QString>());
        QCOMPARE(runTask(keychain.loadUnlockToken(u"n2"_s)), std::optional(u"other"_s));
        runTask(keychain.deleteUnlockToken(u"none"_s));
        // Put straight into the backend, because these bytes are not valid UTF-8 and could not
        // come from saving a text. Such an entry reads as absent.
        backend.items.insert({service, u"mind-notebook-bad"_s}, QByteArray("\xff\xfe"));
        QCOMPARE(runTask(keychain.loadUnlockToken(u"bad"_s)), std::optional<QString>());
        // No Secret Service: the token counts as absent and nothing is kept anywhere else.
        MindNotebookKeychain fresh(&backend);
        backend.answering = false;
        runTask(fresh.saveUnlockToken(u"n3"_s, u"t"_s));
        QCOMPARE(fresh.known(u"n3"_s), std::optional<QString>());
        QCOMPARE(runTask(fresh.loadUnlockToken(u"n2"_s)), std::optional<QString>());
    }

    // Five letters typed quickly start one reload, with the whole word.
    void typingIsDebounced()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        rig.fake.addRoute(
            "GET", u"/v1/mind/notebook-folders"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        MindWindowModel window(rig.stores());
        MindLibraryGridModel grid(window.mindDetailCallbacks());
        // The loop never returns to the event loop, so no timer can fire between the letters. The
        // window is not reloaded beforehand, which makes the grid's own request the first one for
        // the list.
        for (const QString &typed : {u"p"_s, u"pl"_s, u"pla"_s, u"plan"_s, u"plans"_s})
            grid.setQuery(typed);
        QTRY_COMPARE(rig.fake.count("GET", u"/v1/mind/notebooks"_s), 1);
        QCOMPARE(rig.fake.requests("GET", u"/v1/mind/notebooks"_s).first().query.queryItemValue(u"q"_s), u"plans"_s);
        QCOMPARE(grid.refreshCount(), 1);
    }

    // The folders of a superseded refresh are dropped though they answer last.
    void supersededFoldersAreDropped()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        int calls = 0;
        // Numbers the folders by the order of the requests, so "f1" belongs to the first refresh
        // and "f2" to the second.
        rig.fake.setHandler("GET", u"/v1/mind/notebook-folders"_s, [&calls](const RecordedRequest &) {
            ++calls;
            QJsonObject f {{u"id"_s, u"f"_s + QString::number(calls)}, {u"name"_s, u"n"_s}, {u"created_at"_s, u"t"_s},
                {u"updated_at"_s, u"t"_s}};
            return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {f}}});
        });
        MindWindowModel window(rig.stores());
        MindLibraryGridModel grid(window.mindDetailCallbacks());
        rig.fake.holdResponses();
        // The first refresh must be waiting at its folder request before the tab changes;
        // otherwise there would be no running refresh to supersede.
        detach(grid.refresh(), u"first"_s);
        QTRY_COMPARE(rig.fake.heldCount(), 1);
        grid.setTab(MindLibraryTab::Mine);
        QTRY_COMPARE(rig.fake.heldCount(), 2);
        // Releases from index 1 on, so the second refresh gets its answer while the first is still
        // held. It then goes on to ask for the notebooks, which is the one list request counted
        // below.
        rig.fake.releaseHeldFrom(1);
        QTRY_COMPARE(rig.fake.count("GET", u"/v1/mind/notebooks"_s), 1);
        QCOMPARE(grid.folders().first().id, u"f2"_s);
        rig.fake.releaseHeld();
        QTRY_COMPARE(rig.fake.heldCount(), 0);
        // Lets the late answer be delivered before the check. The folders stay at "f2", and the
        // unchanged count shows that the old refresh stops without asking for the notebooks.
        QTest::qWait(0);
        QCOMPARE(grid.folders().first().id, u"f2"_s);
        QCOMPARE(rig.fake.count("GET", u"/v1/mind/notebooks"_s), 1);
    }

    // A failed move says so and reloads all the same; a drop on All moves out of any folder.
    void movesSayWhenTheyFail()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        rig.fake.addRoute(
            "GET", u"/v1/mind/notebook-folders"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        // Two answers for the same address are used in the order they were added: the first move
        // fails with 500, the second succeeds.
        rig.fake.addRoute(
            "POST", u"/v1/mind/notebooks/A/move"_s, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        rig.fake.addRoute(
            "POST", u"/v1/mind/notebooks/A/move"_s, FakeResponse::json(200, MindWindowRig::notebook(u"A"_s)));
        MindWindowModel window(rig.stores());
        runTask(window.reload());
        MindLibraryGridModel grid(window.mindDetailCallbacks());
        runTask(grid.dropNotebook(u"A"_s, u"f1"_s, window.notebooks()));
        QVERIFY(grid.message());
        QVERIFY(grid.message()->contains(u"Notebook A"_s));
        // One list request is from window.reload() above, the other from the reload after the
        // failed move.
        QCOMPARE(rig.fake.count("GET", u"/v1/mind/notebooks"_s), 2);
        // No target folder means out of any folder, which is sent by leaving folder_id out of the
        // body. The success also clears the message of the earlier failure.
        runTask(grid.dropNotebook(u"A"_s, std::nullopt, window.notebooks()));
        QVERIFY(!grid.message());
        QVERIFY(!rig.fake.requests("POST", u"/v1/mind/notebooks/A/move"_s).last().jsonBody().contains(u"folder_id"_s));
        // An id that is not in the given list adds no move for A; the count stays at the two drops
        // above.
        runTask(grid.dropNotebook(u"unknown"_s, std::nullopt, window.notebooks()));
        QCOMPARE(rig.fake.count("POST", u"/v1/mind/notebooks/A/move"_s), 2);
    }
};

// A class with Q_OBJECT defined in a .cpp needs its moc output included in that same file, after
// the class; without it the meta-object code would be missing at link time.
MURMELA_TEST_GUILESS_MAIN(TestMindLibrary)
#include "tst_mindlibrary.moc"
