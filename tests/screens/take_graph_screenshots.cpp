// Renders the knowledge graph window over a small graph, its reduced-motion list, its signed-out
// state and a graph of 20,000 entities, against a local fake service, and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_graph_screenshots <folder>
#include <QApplication>
#include <QDir>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "self/graph/GraphDraftController.h"
#include "self/ui/graph/GraphView.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using murmela::test::FakeResponse;

namespace {

// Nine entities of five kinds and eight edges, and each edge names ids from the list above it.
// Entity p2 is the one selected in two pictures; its edges lead to j1, j2 and g1.
const QByteArray kGraph = R"({"entities":[
{"id":"p1","kind":"person","name":"Ana Berzina","description":"Runs the Riga office."},
{"id":"p2","kind":"person","name":"Sam Ortiz"},
{"id":"p3","kind":"person","name":"Lea Park"},
{"id":"j1","kind":"project","name":"Atlas launch"},
{"id":"j2","kind":"project","name":"Budget 2027"},
{"id":"g1","kind":"goal","name":"Run a half marathon"},
{"id":"t1","kind":"topic","name":"Pricing"},
{"id":"t2","kind":"topic","name":"Hiring"},
{"id":"v1","kind":"event","name":"Offsite in Riga"}],
"edges":[
{"id":"e1","from_entity_id":"p1","to_entity_id":"j1","relation":"leads"},
{"id":"e2","from_entity_id":"p2","to_entity_id":"j1","relation":"works_on"},
{"id":"e3","from_entity_id":"p2","to_entity_id":"j2","relation":"owns"},
{"id":"e4","from_entity_id":"j1","to_entity_id":"t1","relation":"about"},
{"id":"e5","from_entity_id":"p3","to_entity_id":"t2","relation":"interested_in"},
{"id":"e6","from_entity_id":"p1","to_entity_id":"v1","relation":"attends"},
{"id":"e7","from_entity_id":"p3","to_entity_id":"v1","relation":"attends"},
{"id":"e8","from_entity_id":"p2","to_entity_id":"g1","relation":"pursues"}]})";

// A graph of `count` entities of the five kinds, each linked to the next and to the seventh after.
QByteArray largeGraph(int count)
{
    // The order sets the kind by position: entity 7 gets index 7 % 5 = 2 and is a goal.
    static const char *kinds[] = {"person", "project", "goal", "topic", "event"};
    QByteArray entities;
    QByteArray edges;
    for (int i = 0; i < count; ++i) {
        // The comma goes before each item but the first, so neither list ends in one, which JSON
        // would not allow.
        if (i > 0) {
            entities += ',';
            edges += ',';
        }
        entities += "{\"id\":\"n" + QByteArray::number(i) + "\",\"kind\":\"" + kinds[i % 5] + "\",\"name\":\"Entity "
            + QByteArray::number(i) + "\"}";
        // Two edges leave each entity, so 20,000 entities have 40,000 edges. This one ends in its
        // own comma because the second always follows.
        edges += "{\"id\":\"a" + QByteArray::number(i) + "\",\"from_entity_id\":\"n" + QByteArray::number(i)
            + "\",\"to_entity_id\":\"n" + QByteArray::number((i + 1) % count) + "\",\"relation\":\"next\"},";
        // The remainder keeps the target inside the list: with 20,000 entities, n19999 is linked
        // to n0 above and to n6 here.
        edges += "{\"id\":\"b" + QByteArray::number(i) + "\",\"from_entity_id\":\"n" + QByteArray::number(i)
            + "\",\"to_entity_id\":\"n" + QByteArray::number((i + 7) % count) + "\",\"relation\":\"near\"}";
    }
    return "{\"entities\":[" + entities + "],\"edges\":[" + edges + "]}";
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screens"_s;
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    test::FakeService service;
    service.start();
    service.addRoute("GET", u"/v1/self/graph"_s, FakeResponse::raw(200, kGraph, "application/json"));
    const QString base = service.baseUrl(u"/v1"_s).toString();

    DirtyStateRegistry registry;
    GraphDraftController draft(registry);
    bool ok = true;
    // Takes one picture with a view of its own. The arguments choose the session, the motion
    // setting, the selected entity and whether an export is tried first.
    auto shoot = [&](const QString &name, bool signedIn, bool reduceMotion, std::optional<QString> selected,
                     bool failedExport = false) {
        // The selection reaches the view through the draft, so the draft is set and stored before
        // the view is built.
        draft.setDraft({{}, {}, u"person"_s, selected});
        draft.persistToDefaults();
        GraphView::Environment environment;
        // The callbacks copy signedIn and base, so they do not depend on the arguments of this
        // call.
        environment.isLoggedIn = [signedIn] { return signedIn; };
        environment.session = [signedIn, base]() -> QCoro::Task<std::optional<GraphView::Session>> {
            if (!signedIn)
                co_return std::nullopt;
            co_return GraphView::Session {base, u"token"_s};
        };
        environment.localeCode = [] { return u"en"_s; };
        environment.reduceMotion = reduceMotion;
        // An export into a folder that is gone: the view says it was not written.
        environment.askSaveLocation
            = [](QWidget *, const QString &, const QString &, std::function<void(const QString &)> done) {
                  // Answers at once in place of a file dialog. Each view gets this callback, but
                  // exportJSON() is called here only for the failed export.
                  done(u"/nonexistent/Exports/murmela-self-graph.json"_s);
              };
        GraphView view(draft, environment);
        // The graph window's own size.
        view.resize(960, 640);
        view.show();
        // Until loading ends, the view may have no graph to step.
        test::serveUntil([&] { return !view.loading(); });
        // Without a graph view, as the check allows, the layout steps are skipped and the view is
        // saved as it is.
        if (SelfGraphView *graph = view.graphView()) {
            // Spends the layout's whole step budget at once, so the picture shows nodes at rest
            // instead of a moment of the animation.
            for (int i = 0; i < SelfGraph::Layout::kStepBudget; ++i)
                graph->tick();
            // A large graph's frames are painted on a worker: the one of the settled layout.
            test::serveUntil([&] { return graph->layout().settled() && !graph->stepping(); });
            // The small graph has nine nodes and skips this; the one with 20,000 goes in.
            if (SelfGraphCanvas *canvas = graph->canvas(); canvas && graph->layout().nodes().size() >= 2000) {
                // Asks for a new painting after the layout has settled. The wait then compares the
                // keys, because a frame painted from earlier positions may still be there.
                canvas->update();
                test::serveUntil([&] {
                    return !graph->stepping() && !canvas->workerFrame().isNull()
                        && canvas->workerFrameKey() == canvas->frameKey();
                });
            }
        }
        // Comes after the layout and just before the picture, so that the failure message is in
        // it.
        if (SelfGraphView *graph = view.graphView(); graph && failedExport)
            graph->exportJSON();
        ok &= test::saveScreenshot(view, folder, name);
    };
    // The first four pictures use the small graph. The large one replaces it on the same path
    // afterwards, so the order of these calls matters.
    shoot(u"graph-window"_s, true, false, u"p2"_s);
    shoot(u"graph-reduced-motion"_s, true, true, std::nullopt);
    shoot(u"graph-signed-out"_s, false, false, std::nullopt);
    shoot(u"graph-export-failed"_s, true, false, u"p2"_s, true);
    // Built once and copied into the handler, so a request does not build the large text again.
    const FakeResponse large = FakeResponse::raw(200, largeGraph(20000), "application/json");
    service.setHandler("GET", u"/v1/self/graph"_s, [large](const test::RecordedRequest &) { return large; });
    shoot(u"graph-window-20000"_s, true, false, std::nullopt);
    // The exit code is 1 as soon as one picture could not be saved, even if later ones were.
    return ok ? 0 : 1;
}
