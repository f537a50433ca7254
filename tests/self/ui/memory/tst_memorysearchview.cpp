/*
 * Drives a memory search panel through its public calls and child widgets, against a fake HTTP
 * service that records requests and gives canned JSON answers. make() builds a panel whose
 * surroundings are lambdas on the test object: session, search, hub address and openers, the last
 * noting what was opened. Text set on the panel waits in a hand-fired debounce; firing it lets the
 * search go out asynchronously, so tests poll for the outcome. search() wraps those steps for
 * tests that start from a finished search. The debounce pointer, the sign-in flag and the count of
 * returned answers are shared state, so the order of make, set, fire and wait matters.
 */
#include <QtTest>

#include <QLineEdit>

#include <QLabel>
#include <QPushButton>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "self/ui/memory/MemoryScopeFilterView.h"
#include "self/ui/memory/MemorySearchView.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The quiet time, run when the test says so.
struct ManualDebounce final : MemorySearchView::Debounce
{
    // Counts start() calls, including those whose callback is later replaced, so a test can tell
    // that an edit reached the debounce without sending anything.
    int starts = 0;
    std::function<void()> pending;

    void start(std::function<void()> fire) override
    {
        ++starts;
        // Replaces whatever was waiting, which is how five edits end in one callback, the last
        // one's.
        pending = std::move(fire);
    }
    void cancel() override { pending = nullptr; }
    void fire()
    {
        // Fails the test when nothing is waiting, but returns from fire() alone; the calling test
        // carries on to its next line.
        QVERIFY(pending);
        // The callback is taken out and the slot emptied before it runs, so a callback that calls
        // start() again keeps its new entry. The explicit null is needed because a moved-from
        // std::function is in an unspecified state.
        auto running = std::move(pending);
        pending = nullptr;
        running();
    }
};

// Splices its arguments in as they are, without JSON escaping, so the query must hold no quotes or
// backslashes. The three-argument arg() replaces all places in one pass, so a percent sign in the
// items is not taken for another place.
QByteArray answer(const QString &query, const QByteArray &items, const QByteArray &counts)
{
    return (uR"({"query":"%1","items":[%2],"counts":%3,"limit":20})"_s)
        .arg(query, QString::fromUtf8(items), QString::fromUtf8(counts))
        .toUtf8();
}

// One hit of a source with a notebook parent and no title, one plain note, and one of a source the
// panel does not know. There is no graph hit, which the filter test relies on.
const QByteArray kMixed = R"({"source":"note","id":"n1","title":"Plan","snippet":"the plan","score":0.9},
{"source":"mind","id":"m1","title":"","snippet":"","score":0.8,"parent_id":"nb1"},
{"source":"later","id":"x1","title":"Odd","snippet":"","score":0.5})";
// Deliberately out of step with the three hits: 4 notes are counted where one is listed, so a chip
// showing 4 must have read the counts. There is no entry for episodes.
const QByteArray kCounts = R"({"notes":4,"mind":1,"email":0,"graph":2})";

// What the openers were called with, one member per way out of the panel, so a hit sent the wrong
// way shows up.
struct Opened
{
    QStringList notes;
    QStringList notebooks;
    QList<QUrl> urls;
    int selfSection = 0;
};

} // namespace

class TestMemorySearchView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so counters, records and the
    // request handler start afresh.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_signedIn = true;
        m_returned = 0;
        m_opened = {};
        m_service->setHandler("GET", u"/memory/search"_s, [](const RecordedRequest &request) {
            const QString query = request.query.queryItemValue(u"q"_s);
            // The text "none" gets an empty list and any other text the three hits, so the number
            // of hits tells which query's answer is on show. The counts are the same for both.
            const QByteArray items = query == u"none" ? QByteArray() : kMixed;
            return FakeResponse::raw(200, answer(query, items, kCounts), "application/json");
        });
    }
    void cleanup()
    {
        // The service goes before the home directory, the reverse of init(). Views are locals of
        // the tests, so they are already destroyed here.
        m_service.reset();
        m_home.reset();
    }

    // Five quick edits make one request, for the last text, once the quiet time is over.
    void quickEditsSendOneRequest()
    {
        auto view = make(true);
        for (const QString &text : {u"p"_s, u"pl"_s, u"pla"_s, u"plan"_s, u" plan x "_s})
            view->setQuery(text);
        // All five edits reached the debounce, yet one callback is left to fire.
        QCOMPARE(m_debounce->starts, 5);
        m_debounce->fire();
        QTRY_VERIFY(view->searched());
        QCOMPARE(m_service->requests().size(), 1);
        const QUrlQuery sent = m_service->requests().constFirst().query;
        // The blanks around the last text are trimmed before it is sent.
        QCOMPARE(sent.queryItemValue(u"q"_s), u"plan x"_s);
        QCOMPARE(sent.queryItemValue(u"limit"_s), u"20"_s);
        QCOMPARE(m_service->requests().constFirst().header("Authorization"), "Bearer tok"_ba);
        QCOMPARE(view->hits().size(), 3);
        QVERIFY(!view->busy());
    }

    // Text a screen reader puts into the field is searched and told as an edit; a query the
    // embedding view hands in is searched but is no edit of the user's.
    void textSetInTheFieldIsSearched()
    {
        auto view = make(true);
        QSignalSpy edits(view.get(), &MemorySearchView::queryEdited);
        auto *field = view->findChild<QLineEdit *>(u"memory-search-field"_s);
        QVERIFY(field);
        // setText() emits textChanged but not textEdited, so a panel listening to the latter alone
        // would miss this input.
        field->setText(u"plan"_s);
        QCOMPARE(view->query(), u"plan"_s);
        QCOMPARE(edits.size(), 1);
        view->setQuery(u"budget"_s);
        // The field follows the query that was handed in; the edit count staying at 1 shows that
        // this write is not reported back as an edit.
        QCOMPARE(field->text(), u"budget"_s);
        QCOMPARE(edits.size(), 1);
        m_debounce->fire();
        QTRY_VERIFY(view->searched());
        QCOMPARE(m_service->requests().constLast().query.queryItemValue(u"q"_s), u"budget"_s);
    }

    // The answer for an earlier text arriving after the one for the latest is dropped.
    void aSupersededAnswerIsDropped()
    {
        auto view = make(false);
        m_service->holdResponses();
        view->setQuery(u"none"_s);
        m_debounce->fire();
        // Waiting for the first request to be held makes sure it is really under way before the
        // second text replaces it.
        QTRY_COMPARE(m_service->heldCount(), 1);
        view->setQuery(u"none2"_s);
        m_debounce->fire();
        QTRY_COMPARE(m_service->heldCount(), 2);
        // Lets the newer answer overtake the older one. Its text is not "none", so it brings three
        // hits.
        m_service->releaseHeldWhere(
            [](const RecordedRequest &r) { return r.query.queryItemValue(u"q"_s) == u"none2"; });
        QTRY_COMPARE(m_returned, 1);
        QVERIFY(view->searched());
        QCOMPARE(view->hits().size(), 3);
        // The late one finds nothing; applied, it would empty the list.
        m_service->releaseHeld();
        QTRY_COMPARE(m_returned, 2);
        QCOMPARE(view->hits().size(), 3);
        QVERIFY(!view->busy());
    }

    void idleAndSignedOut_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QString>("error");
        // Blank text counts as no query: nothing is searched and no error appears, even when
        // signed in. Signed out, the same silence holds for empty text, while real text ends as
        // searched with an error.
        QTest::newRow("blanks") << u"  \n "_s << true << false << QString();
        QTest::newRow("signed out, empty") << QString() << false << false << QString();
        QTest::newRow("signed out") << u"plan"_s << false << true << u"mind.signInRequired"_s;
    }
    void idleAndSignedOut()
    {
        QFETCH(QString, query);
        QFETCH(bool, signedIn);
        QFETCH(bool, searched);
        QFETCH(QString, error);
        m_signedIn = signedIn;
        auto view = make(true);
        // A first text makes the row's text a change even where that is empty. It is never
        // searched itself, since the next setQuery() comes before the debounce fires.
        view->setQuery(u"x"_s);
        view->setQuery(query);
        // Needs a waiting callback, so blank text has to pass through the debounce too instead of
        // just cancelling it.
        m_debounce->fire();
        QTRY_COMPARE(view->searched(), searched);
        QCOMPARE(view->errorMessage().value_or(QString()),
            error.isEmpty() ? QString() : AppLanguageStore::shared().t(error));
        QVERIFY(m_service->requests().isEmpty());
        QVERIFY(view->hits().isEmpty());
        // The view is never shown, so isVisible() would be false for every child. isVisibleTo()
        // tells whether the child would appear if the view did.
        QVERIFY(!view->findChild<QWidget *>(u"memory-search-chips"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->findChild<QLabel *>(u"memory-search-empty"_s)->isVisibleTo(view.get()));
    }

    // Clearing the query after a search takes the hits, the counts and the chips away.
    void clearingEndsTheResults()
    {
        auto view = search(u"plan"_s, false);
        QVERIFY(view->findChild<QWidget *>(u"memory-search-chips"_s)->isVisibleTo(view.get()));
        view->setQuery(QString());
        m_debounce->fire();
        QTRY_VERIFY(!view->searched());
        QVERIFY(view->hits().isEmpty());
        QVERIFY(!view->counts());
        QVERIFY(!view->findChild<QWidget *>(u"memory-search-chips"_s)->isVisibleTo(view.get()));
    }

    // Counts from the service, All from the hits held; a source at 0 cannot be chosen; a hit of an
    // unknown source counts in All and sits in no group.
    void chipsAndGroups()
    {
        auto view = search(u"plan"_s, false);
        const auto chipText = [&](const std::optional<QString> &key) { return view->chip(key)->text(); };
        // All shows 3, the hits held, although the service's counts add up to 4 + 1 + 0 + 2 = 7.
        QVERIFY(chipText(std::nullopt).endsWith(u" 3"_s));
        QVERIFY(chipText(u"note"_s).endsWith(u" 4"_s));
        QVERIFY(chipText(u"graph"_s).endsWith(u" 2"_s));
        QVERIFY(!view->chip(u"email"_s)->isEnabled());
        QVERIFY(!view->chip(u"episode"_s)->isEnabled()); // no episodes count at all
        QVERIFY(view->chip(std::nullopt)->isChecked());
        QVERIFY(view->findChild<QWidget *>(u"memory-search-group-note"_s));
        QVERIFY(view->findChild<QWidget *>(u"memory-search-group-mind"_s));
        QVERIFY(!view->findChild<QWidget *>(u"memory-search-group-later"_s));
        // The mind hit has neither title nor snippet and still gets its row.
        QVERIFY(view->findChild<QWidget *>(u"memory-hit-mind-m1"_s));

        // The graph chip outlives a search where the service counts no graph hit.
        view->chip(u"graph"_s)->click();
        QCOMPARE(view->filter(), std::optional<QString>(u"graph"_s));
        // Same three hits, but the graph count drops from 2 to 0 while the graph filter is chosen.
        m_service->setHandler("GET", u"/memory/search"_s, [](const RecordedRequest &) {
            return FakeResponse::raw(
                200, answer(u"p2"_s, kMixed, R"({"notes":1,"mind":1,"email":0,"graph":0})"), "application/json");
        });
        view->setQuery(u"p2"_s);
        m_debounce->fire();
        QTRY_COMPARE(m_returned, 2);
        // The chosen chip stays checked though disabled, so the filter in force remains visible.
        // As none of the three hits is a graph hit, the list is empty and the label gives the
        // filter's own message.
        QVERIFY(view->chip(u"graph"_s)->isChecked());
        QVERIFY(!view->chip(u"graph"_s)->isEnabled());
        QCOMPARE(view->findChild<QLabel *>(u"memory-search-empty"_s)->text(),
            AppLanguageStore::shared().t(u"memory.filterEmpty"));
        QVERIFY(view->findChild<QLabel *>(u"memory-search-empty"_s)->isVisibleTo(view.get()));
    }

    // Over a light desktop the panel follows it, unless its host asks for the dark look (the Mind
    // window is dark in both schemes): then the panel, a hit and an off chip are all dark.
    void theDarkLookHoldsOverALightDesktop_data()
    {
        QTest::addColumn<bool>("darkLook");
        QTest::addColumn<UiTheme>("theme");
        QTest::newRow("the desktop's look") << false << UiTheme::System;
        QTest::newRow("the dark look") << true << UiTheme::System;
        QTest::newRow("the dark look, the Light theme chosen") << true << UiTheme::Light;
        QTest::newRow("the dark look, the Paper theme chosen") << true << UiTheme::Paper;
    }
    void theDarkLookHoldsOverALightDesktop()
    {
        QFETCH(bool, darkLook);
        QFETCH(UiTheme, theme);
        const ScreenshotScheme light {false};
        AppearanceStore::shared().apply(theme);
        // The store is shared by the whole process, and a failing QVERIFY returns early; the guard
        // puts the theme back in either case. The view is declared later, so it is destroyed
        // before the theme changes.
        const auto systemAgain = qScopeGuard([] { AppearanceStore::shared().apply(UiTheme::System); });
        auto view = search(u"plan"_s, false, darkLook);
        view->resize(480, 400);
        // Samples one pixel of the rendered widget; grab() works without showing it. A negative x
        // stands for the middle of the width.
        const auto lightness = [](QWidget *widget, QPoint at) {
            const QImage image = widget->grab().toImage();
            return image.pixelColor(at.x() < 0 ? image.width() / 2 : at.x(), at.y()).lightnessF();
        };
        QWidget *hit = view->findChild<QWidget *>(u"memory-hit-note-n1"_s);
        QPushButton *chip = view->chip(u"graph"_s);
        // Checks the pointer before it is rendered, and that the chip is off, as the expected
        // shade is that of an unchosen chip.
        QVERIFY(hit && !chip->isChecked());
        // The order is panel, hit, chip; a failure message gives the index into this list, so "of
        // 1" means the hit. The points lie near the edges to meet background, not text.
        const QList<qreal> seen {
            lightness(view.get(), {4, 4}), lightness(hit, {4, hit->height() / 2}), lightness(chip, {-1, 2})};
        for (const qreal each : seen)
            QVERIFY2(darkLook ? each < 0.5 : each > 0.5,
                qPrintable(QString::number(each) + u" of "_s + QString::number(seen.indexOf(each))));
    }

    // A failed search leaves the earlier hits and chips under its error line, which says so
    // plainly: the service's text is not shown.
    void aFailureKeepsTheEarlierHits()
    {
        auto view = search(u"plan"_s, false);
        m_service->setHandler("GET", u"/memory/search"_s, [](const RecordedRequest &) {
            return FakeResponse::raw(500, R"({"error":"stack: secret words"})", "application/json");
        });
        view->setQuery(u"plan b"_s);
        m_debounce->fire();
        QTRY_VERIFY(view->errorMessage().has_value());
        // Compared whole with the translated string, so any part of the service's body leaking
        // into the message would fail here.
        QCOMPARE(*view->errorMessage(), AppLanguageStore::shared().t(u"compose.error.unreadable"));
        QCOMPARE(view->hits().size(), 3);
        QVERIFY(view->findChild<QWidget *>(u"memory-search-chips"_s)->isVisibleTo(view.get()));
        QVERIFY(view->findChild<QLabel *>(u"memory-search-error"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->busy());
    }

    // An empty hub column stands for no hub set, and an empty opened column for a hit that opens
    // nothing.
    void opening_data()
    {
        QTest::addColumn<QByteArray>("hit");
        QTest::addColumn<QString>("hub");
        QTest::addColumn<QString>("opened");
        QTest::newRow("note") << R"({"source":"note","id":"n1","title":"","snippet":"","score":1})"_ba << QString()
                              << u"note n1"_s;
        QTest::newRow("mind, notebook") << R"({"source":"mind","id":"m1","title":"","snippet":"","score":1,
"parent_id":"nb1"})"_ba << QString() << u"notebook nb1"_s;
        // An empty parent id counts as none, and the hit's own id is used for the notebook.
        QTest::newRow("mind, empty parent") << R"({"source":"mind","id":"m1","title":"","snippet":"","score":1,
"parent_id":""})"_ba << QString() << u"notebook m1"_s;
        QTest::newRow("episode") << R"({"source":"episode","id":"e1","title":"","snippet":"","score":1})"_ba
                                 << QString() << u"self"_s;
        // Without a path of its own, an e-mail hit goes to a fixed page under the hub; the hub's
        // trailing slash is not doubled.
        QTest::newRow("e-mail, no path") << R"({"source":"email","id":"e1","title":"","snippet":"","score":1})"_ba
                                         << u"https://hub.example/"_s << u"https://hub.example/email"_s;
        // An empty open_url is passed over for url_hint. Two slashes ending the hub and one
        // starting the path come out as a single slash.
        QTest::newRow("graph, hint after empty open_url")
            << R"({"source":"graph","id":"g1","title":"","snippet":"","score":1,"open_url":"","url_hint":"/graph/g1"})"_ba
            << u"https://hub.example//"_s << u"https://hub.example/graph/g1"_s;
        QTest::newRow("graph, default hub") << R"({"source":"graph","id":"g1","title":"","snippet":"","score":1})"_ba
                                            << QString() << u"https://hub.murmela.app/graph"_s;
        // An unknown source has no page to fall back on, so without a path nothing opens; with
        // one, as in the next row, it opens under the hub, and the missing slash is put in.
        QTest::newRow("unknown, no path") << R"({"source":"later","id":"x","title":"","snippet":"","score":1})"_ba
                                          << u"https://hub.example"_s << QString();
        QTest::newRow("unknown, path") << R"({"source":"later","id":"x","title":"","snippet":"","score":1,
"open_url":"later/x"})"_ba << u"https://hub.example"_s
                                       << u"https://hub.example/later/x"_s;
    }
    void opening()
    {
        QFETCH(QByteArray, hit);
        QFETCH(QString, hub);
        QFETCH(QString, opened);
        m_hub = hub.isEmpty() ? std::nullopt : std::optional(hub);
        auto view = make(false);
        // select() is called directly, with no search before it. The row's JSON must parse and
        // decode as a hit, since both results are dereferenced at once.
        view->select(*json::decode<MemoryClient::Hit>(*json::parseObject(hit)));
        // Flattens the records into one list, so the comparison also fails when a hit opens twice
        // or in two ways at once.
        QStringList seen;
        for (const QString &note : m_opened.notes)
            seen.append(u"note "_s + note);
        for (const QString &notebook : m_opened.notebooks)
            seen.append(u"notebook "_s + notebook);
        for (int i = 0; i < m_opened.selfSection; ++i)
            seen.append(u"self"_s);
        for (const QUrl &url : m_opened.urls)
            seen.append(url.toString());
        QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList {opened});
    }

    // A toggle stores the scopes at once and searches again with them; the hidden filter sends none.
    void scopes()
    {
        UserDefaults::shared().setValue(QString::fromLatin1(MemoryScopePreferences::kDefaultsKey), u"note,mind"_s);
        // This panel has no scope filter, so the stored scopes must not narrow its search. It
        // stays alive below, and its answer is the first in m_returned.
        auto hidden = search(u"plan"_s, false);
        QVERIFY(!m_service->requests().constLast().query.hasQueryItem(u"sources"_s));

        // From here m_debounce belongs to this second view, while m_returned goes on counting
        // across both.
        auto view = make(true);
        view->setQuery(u"plan"_s);
        m_debounce->fire();
        QTRY_COMPARE(m_returned, 2);
        // Fully decoded, because the comma between the scopes may be percent-encoded in the
        // request.
        QCOMPARE(
            m_service->requests().constLast().query.queryItemValue(u"sources"_s, QUrl::FullyDecoded), u"note,mind"_s);
        QVERIFY(view->scopeFilter()->chip(MemoryScopePreferences::Source::Mind)->isChecked());
        QVERIFY(!view->scopeFilter()->chip(MemoryScopePreferences::Source::Graph)->isChecked());

        const int starts = m_debounce->starts;
        view->scopeFilter()->chip(MemoryScopePreferences::Source::Graph)->click();
        // Read before the debounce fires, so the scopes are stored at the click and not with the
        // search. The stored text is in alphabetical order, unlike the request, which names note,
        // mind, graph.
        QCOMPARE(UserDefaults::shared().stringValue(QString::fromLatin1(MemoryScopePreferences::kDefaultsKey)),
            u"graph,mind,note"_s);
        QVERIFY(view->scopeFilter()->chip(MemoryScopePreferences::Source::Graph)->isChecked());
        // The toggle asks for a new search through the same debounce as typed text.
        QCOMPARE(m_debounce->starts, starts + 1);
        m_debounce->fire();
        QTRY_COMPARE(m_returned, 3);
        QCOMPARE(m_service->requests().constLast().query.queryItemValue(u"sources"_s, QUrl::FullyDecoded),
            u"note,mind,graph"_s);
    }

    // A chip only reports its press; the caller's list decides what it shows.
    void aScopeChipOnlyReports()
    {
        MemoryScopeFilterView filter;
        filter.setEnabledScopes({MemoryScopePreferences::Source::Note});
        QSignalSpy toggled(&filter, &MemoryScopeFilterView::toggled);
        // Note is on and Email off; both presses are reported, yet both chips keep their state
        // because setEnabledScopes() is not called again.
        filter.chip(MemoryScopePreferences::Source::Note)->click();
        filter.chip(MemoryScopePreferences::Source::Email)->click();
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(toggled.at(1).at(0).value<MemoryScopePreferences::Source>(), MemoryScopePreferences::Source::Email);
        QVERIFY(filter.chip(MemoryScopePreferences::Source::Note)->isChecked());
        QVERIFY(!filter.chip(MemoryScopePreferences::Source::Email)->isChecked());
    }

private:
    // The scopeFilter argument switches the search field on as well, so tests that look for either
    // must pass true. The lambdas capture the test object, which outlives the views.
    std::unique_ptr<MemorySearchView> make(bool scopeFilter, bool darkLook = false)
    {
        MemorySearchView::Environment environment;
        environment.session = [this]() -> QCoro::Task<std::optional<MemorySearchView::Session>> {
            // Read at each call, so a test sets m_signedIn before firing. No session ends the
            // search before any request is made.
            if (!m_signedIn)
                co_return std::nullopt;
            co_return MemorySearchView::Session {m_service->baseUrl().toString() + u"/"_s, u"tok"_s};
        };
        // Runs the real client against the fake service. The arguments are taken by value because
        // the coroutine goes on after its caller's strings may be gone.
        environment.search = [this](QString base, QString token, QString query, int limit,
                                 QStringList sources) -> QCoro::Task<MemoryClient::Response> {
            auto searching = MemoryClient::search(base, token, query, limit, sources);
            MemoryClient::Response response = co_await searching;
            // Counted when an answer comes back, whether or not the panel then uses it; this lets
            // the superseded-answer test wait for an answer that changes nothing.
            ++m_returned;
            co_return response;
        };
        environment.openNote = [this](const QString &id) { m_opened.notes.append(id); };
        environment.openSelfSection = [this] { ++m_opened.selfSection; };
        environment.hubBase = [this] { return m_hub; };
        environment.openUrl = [this](const QUrl &url) { m_opened.urls.append(url); };
        MemorySearchView::Options options;
        options.showsSearchField = scopeFilter;
        options.showsScopeFilter = scopeFilter;
        options.darkLook = darkLook;
        options.onOpenMindNotebook = [this](const QString &id) { m_opened.notebooks.append(id); };
        auto debounce = std::make_unique<ManualDebounce>();
        // The pointer is kept before ownership moves into the options. It is valid while that view
        // lives, and the next make() points it at the new view's debounce.
        m_debounce = debounce.get();
        options.debounce = std::move(debounce);
        return std::make_unique<MemorySearchView>(std::move(environment), std::move(options));
    }

    std::unique_ptr<MemorySearchView> search(const QString &query, bool scopeFilter, bool darkLook = false)
    {
        auto view = make(scopeFilter, darkLook);
        // Waiting for one more than the present count keeps this usable after earlier searches in
        // the same test.
        const int before = m_returned;
        view->setQuery(query);
        m_debounce->fire();
        // On failure QTRY_COMPARE does a bare return, which would not compile in a function
        // returning a pointer, hence the lambda. After a timeout the caller still gets the view.
        [&] { QTRY_COMPARE(m_returned, before + 1); }();
        return view;
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    // Not owned: the view made last holds the debounce.
    ManualDebounce *m_debounce = nullptr;
    bool m_signedIn = true;
    int m_returned = 0;
    // Without a value the panel falls back to its default hub.
    std::optional<QString> m_hub;
    Opened m_opened;
};

// The test class is declared in a source file, so its moc output is included below it, where the
// class is already known.
MURMELA_TEST_MAIN(TestMemorySearchView)
#include "tst_memorysearchview.moc"
