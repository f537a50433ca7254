// Renders the compose window empty, prefilled from the clipboard, with a result and its sources,
// after a hostile refusal, and signed out, against a local fake service, and saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_compose_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include "base/Coro.h"
#include "compose/ui/ComposeView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "compose/window/ComposeDraftController.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using murmela::test::FakeResponse;

namespace {

// Runs the event loop until the condition holds or five seconds have passed. A timeout is not
// reported: the caller goes on and the picture shows whatever state was reached. The condition is
// tested first, so one that already holds returns without handling an event.
template <typename Predicate> void serveUntil(Predicate done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Only the id and the draft differ between entries; the fixed date keeps the data the same from
// run to run.
QJsonObject historyEntry(const QString &id, const QString &draft)
{
    return {{u"id"_s, id}, {u"intent"_s, u"reply"_s}, {u"profile"_s, u"email"_s}, {u"draft"_s, draft},
        {u"created_at"_s, u"2026-12-01T10:00:00Z"_s}};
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
    // The routes are added before the first view is shown, so that its loading finds answers and
    // loading() can become false.
    service.addRoute("GET", u"/v1/self/persona"_s,
        FakeResponse::json(200,
            QJsonObject {{u"bio"_s, u"Friendly, brief, and never uses exclamation marks."_s},
                {u"roles"_s, QJsonArray {}}, {u"goals"_s, QJsonArray {}}, {u"values"_s, QJsonArray {}},
                {u"locale"_s, u"en"_s}, {u"updated_at"_s, u"2026-12-01T10:00:00Z"_s}}));
    service.addRoute("GET", u"/v1/self/compose/history"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {
                    historyEntry(u"h1"_s, u"Thanks Ana, Friday at ten works for me. I'll bring the draft budget."_s),
                    historyEntry(
                        u"h2"_s, u"Hi team, the release moves to Monday so that QA can finish the last pass."_s)}}}));
    // The excerpt holds the figure of 4,000 that the draft below mentions, so the result and its
    // source belong together in the picture.
    const QJsonObject citation {{u"index"_s, 1}, {u"chunk_id"_s, u"c1"_s}, {u"source_id"_s, u"s1"_s},
        {u"source_title"_s, u"Q1 budget plan"_s}, {u"excerpt"_s, u"Travel stays within 4,000 a quarter."_s}};
    service.addRoute("POST", u"/v1/self/compose"_s,
        FakeResponse::json(200,
            QJsonObject {
                {u"draft"_s,
                    u"Hi Ana,\n\nFriday at ten works for me. I'll bring the draft budget, which keeps travel within 4,000 a quarter.\n\nBest,\nSam"_s},
                {u"intent"_s, u"reply"_s}, {u"profile"_s, u"email"_s}, {u"graph_context_used"_s, true},
                {u"disclaimer"_s, u"Check names and figures before you send."_s},
                {u"citations"_s, QJsonArray {citation}}}));
    const QString base = service.baseUrl(u"/v1"_s).toString();

    // Both callbacks below capture this by reference. Changing it at the end signs out the views
    // built after that, without a new environment.
    bool signedIn = true;
    ComposeModel::Environment environment;
    // The captures of a coroutine lambda live in the lambda and not in the coroutine. The body
    // does not suspend, so it has read them before the call returns.
    environment.session = [&]() -> QCoro::Task<std::optional<ComposeSession>> {
        if (!signedIn)
            co_return std::nullopt;
        co_return ComposeSession {base, u"tok"_s};
    };
    environment.isLoggedIn = [&] { return signedIn; };

    DirtyStateRegistry registry;
    // One draft controller serves all the views, and it outlives them because each view sits in an
    // inner block.
    ComposeDraftController draft(registry);
    bool ok = true;
    // The size is set before the view is shown, and the picture waits until the model neither
    // loads nor generates.
    const auto take = [&](ComposeView &view, const QString &name) {
        view.resize(960, 640);
        view.show();
        serveUntil([&] { return !view.model()->loading() && !view.model()->busy(); });
        ok &= test::saveScreenshot(view, folder, name);
    };

    {
        ComposeView view(draft, std::nullopt, environment);
        take(view, u"compose"_s);
    }
    {
        // The text is passed in directly, so the picture does not depend on what the real
        // clipboard holds.
        const auto prefill = ComposeContextCapture::captureClipboard(
            u"From: Ana Lima <ana@example.org>\nSubject: Budget review\n\nCould we meet on Friday at ten to go over the budget?"_s);
        ComposeView view(draft, prefill, environment);
        take(view, u"compose-prefilled"_s);
        // Generation runs detached, and the wait below stays inside the block so that the view is
        // still alive while it runs.
        detach(view.model()->generate(), u"screenshot generate"_s);
        // Both conditions are needed: a draft alone could be photographed while the model is still
        // busy.
        serveUntil([&] { return view.model()->draft().has_value() && !view.model()->busy(); });
        // The result sits below the form: shown as the user scrolls down to it.
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        // Goes from the card up to the scroll area that contains it. If no card is found, the loop
        // does not run and the picture is taken unscrolled.
        QWidget *card = view.findChild<QWidget *>(u"compose-draft-card"_s);
        for (QWidget *up = card; up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                // The maximum is right only after the new card has been laid out, which is what
                // the event passes above are for.
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                break;
            }
        }
        ok &= test::saveScreenshot(view, folder, u"compose-result"_s);
    }
    // The service refuses with 200 KB of reversed text and control characters: the sidebar
    // says so in one sentence of its own.
    service.setHandler("POST", u"/v1/self/compose"_s, [](const test::RecordedRequest &) {
        return FakeResponse::json(500, QJsonObject {{u"error"_s, u"\u202Etoken expired\a\x1b[2J\n"_s.repeated(10000)}});
    });
    {
        ComposeView view(draft, std::nullopt, environment);
        // Spelled out instead of calling take(), because the request has to be made between
        // loading and the picture.
        view.resize(960, 640);
        view.show();
        serveUntil([&] { return !view.model()->loading(); });
        detach(view.model()->generate(), u"screenshot generate"_s);
        serveUntil([&] { return view.model()->errorMessage().has_value() && !view.model()->busy(); });
        // Lets the message be laid out and painted before the window is saved.
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        ok &= test::saveScreenshot(view, folder, u"compose-error-hostile"_s);
    }
    // Comes last because the views above need a session.
    signedIn = false;
    {
        ComposeView view(draft, std::nullopt, environment);
        take(view, u"compose-signed-out"_s);
    }
    // A single failed save makes the exit code 1, though the other pictures are still written.
    return ok ? 0 : 1;
}
