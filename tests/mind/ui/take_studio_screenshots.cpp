// The studio column's screens: a gallery with the board and tutor, a running job, the note
// editor, the preview sheet and the thinking board.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "mind/studio/MindStudioRun.h"
#include "mind/ui/studio/MindStudioNoteSheet.h"
#include "mind/ui/studio/MindStudioView.h"
#include "mind/ui/studio/MindThinkingBoardView.h"
#include "mind/ui/studio/MindTutorView.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// One entry of a notebook's artifact listing, with only the parts that differ between the screens
// as parameters.
QJsonObject artifact(
    const QString &id, const QString &type, const QString &title, const QString &text, bool saved = false)
{
    QJsonObject object {{u"id"_s, id}, {u"notebook_id"_s, u"s1"_s}, {u"type"_s, type}, {u"title"_s, title},
        {u"body_text"_s, text}, {u"created_at"_s, u"2026-12-18T10:00:00Z"_s}};
    // An unsaved artifact has no note_id key at all, rather than an empty one. A saved a1 gets
    // "note-a1".
    if (saved)
        object.insert(u"note_id"_s, u"note-"_s + id);
    return object;
}

// Size and stacking are the same for each object; only the place varies. In layout units o1 at 12,
// 14 reaches to 232, 124, so o2 at 150, 40 and o3 at 40, 100 both overlap it, all three at z 0.
QJsonObject boardObject(const QString &id, const QString &type, const QString &title, double x, double y)
{
    return {{u"id"_s, id}, {u"board_id"_s, u"b1"_s}, {u"object_type"_s, type}, {u"title"_s, title},
        {u"layout"_s, QJsonObject {{u"x"_s, x}, {u"y"_s, y}, {u"w"_s, 220}, {u"h"_s, 110}, {u"z"_s, 0}}}};
}

// The answer to both the start request and the status request of the running screen. The id j1 is
// also the last part of the status route's path, so the two have to change together.
QJsonObject job(const QString &status, int progress)
{
    return {{u"id"_s, u"j1"_s}, {u"user_id"_s, u"u"_s}, {u"notebook_id"_s, u"s2"_s},
        {u"artifact_type"_s, u"audio_overview"_s}, {u"plan"_s, u"p"_s}, {u"opts"_s, QJsonObject {}},
        {u"status"_s, status}, {u"progress_pct"_s, progress}, {u"attempts"_s, 1}, {u"created_at"_s, u"t"_s},
        {u"updated_at"_s, u"t"_s}};
}

// Answers the board and tutor requests for one notebook, whose id goes into both the path and the
// bodies. Each screen calls it before it builds its view, so that the answers are in place
// whenever the view asks.
void routeSections(FakeService &fake, const QString &notebook)
{
    const QString base = u"/v1/mind/notebooks/"_s + notebook;
    fake.addRoute("GET", base + u"/thinking-board"_s,
        FakeResponse::json(200,
            QJsonObject {{u"id"_s, u"b1"_s}, {u"notebook_id"_s, notebook}, {u"title"_s, u"Launch plan"_s},
                {u"objects"_s,
                    QJsonArray {boardObject(u"o1"_s, u"idea"_s, u"Pricing tiers for the beta"_s, 12, 14),
                        boardObject(u"o2"_s, u"source"_s, u"Customer interviews"_s, 150, 40),
                        boardObject(u"o3"_s, u"question"_s, u"Who signs off the budget?"_s, 40, 100)}}}));
    fake.addRoute("GET", base + u"/tutor/sessions"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {QJsonObject {{u"id"_s, u"t1"_s}, {u"notebook_id"_s, notebook},
                                {u"goal"_s, u"Explain the pricing model"_s}, {u"status"_s, u"active"_s}},
                    QJsonObject {{u"id"_s, u"t2"_s}, {u"notebook_id"_s, notebook},
                        {u"goal"_s, u"Quiz me on the roadmap"_s}, {u"status"_s, u"completed"_s}}}}}));
}

// Callbacks that answer false or no value and drop whatever they are handed, so nothing a view
// passes to them comes back at a later read.
MindStudioBindings quietHost()
{
    return {[] { return false; }, [](bool) {}, [] { return std::optional<QString>(); },
        [](const std::optional<QString> &) {}};
}

// The studio as the workspace column holds it: scrolled, 380 points wide.
struct StudioColumn
{
    QScrollArea column;
    MindStudioView *studio;

    explicit StudioColumn(const QString &notebook)
        : studio(new MindStudioView(notebook, quietHost()))
    {
        // The studio follows the width of the column, which is why a plain resize of the column is
        // enough to lay the cards out anew for the wide shot.
        column.setWidgetResizable(true);
        column.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership here. The studio pointer is valid just as long as the
        // column and must not be deleted on its own.
        column.setWidget(studio);
        column.resize(400, 1180);
        studio->setHostState(2, false);
    }
};

} // namespace

// Each screen has a block of its own, so its view is gone before the next one starts. The result
// is false when a wait runs out, a sheet does not open or a picture cannot be saved.
bool takeStudioScreenshots(FakeService &fake, const QString &folder)
{
    // Results are gathered with &=, which evaluates its right side even when ok is already false.
    // A failed step therefore does not keep the later pictures from being taken; && would skip
    // them.
    bool ok = true;
    {
        routeSections(fake, u"s1"_s);
        fake.addRoute("GET", u"/v1/mind/notebooks/s1/artifacts"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {artifact(u"a1"_s, u"briefing"_s, u"Launch briefing"_s,
                                    u"The beta opens in March with three pricing tiers and a waiting list."_s, true),
                        artifact(u"a2"_s, u"quiz"_s, u"Roadmap quiz"_s, u"Ten questions on the 2027 roadmap."_s),
                        artifact(u"a3"_s, u"note"_s, u"My notes"_s, u"Call Anna about the budget."_s),
                        artifact(u"a4"_s, u"mind_map"_s, u"Product map"_s, QString())}}}));
        StudioColumn view(u"s1"_s);
        view.column.show();
        // The four is the number of artifacts routed above, so an entry added there has to be
        // counted here too. The tutor loads by a separate request and is waited for as well.
        ok &= QTest::qWaitFor(
            [&] { return view.studio->artifacts().size() == 4 && view.studio->tutor()->loaded(); }, 5000);
        // The gallery's grid settles on the column's width; the column shows it from its end.
        QTest::qWait(200);
        view.column.verticalScrollBar()->setValue(view.column.verticalScrollBar()->maximum());
        QTest::qWait(100);
        ok &= saveScreenshot(view.column, folder, u"mind-studio-gallery"_s);
        // In a wider column the cards stand side by side.
        view.column.resize(760, 1180);
        QTest::qWait(200);
        // The scroll range depends on the height of the content, which changes with the width. The
        // maximum is read again once the new layout has settled.
        view.column.verticalScrollBar()->setValue(view.column.verticalScrollBar()->maximum());
        QTest::qWait(100);
        ok &= saveScreenshot(view.column, folder, u"mind-studio-gallery-wide"_s);
        view.column.resize(400, 1180);
        QTest::qWait(100);

        // The preview of the briefing, as a click on its card opens it.
        view.studio->select(u"a1"_s);
        if (QWidget *sheet = view.studio->previewSheet()) {
            sheet->resize(560, 440);
            ok &= saveScreenshot(*sheet, folder, u"mind-studio-preview"_s);
            sheet->close();
        } else {
            ok = false;
        }
        // The editor of a studio note.
        view.studio->select(u"a3"_s);
        if (MindStudioNoteSheet *note = view.studio->noteSheet()) {
            // The text differs from the one the listing served, so closing the sheet has an edit
            // to save.
            note->editor()->setPlainText(u"# Budget\n\nCall Anna about the **budget** before the review."_s);
            note->resize(600, 520);
            ok &= saveScreenshot(*note, folder, u"mind-studio-note-editor"_s);
            // Its save on close failed: the sheet stays with the text.
            fake.addRoute("PATCH", u"/v1/mind/artifacts/a3"_s,
                FakeResponse::json(503, QJsonObject {{u"error"_s, u"Mind is busy"_s}}));
            // Turns null when the sheet is destroyed. From the close on, the sheet is reached
            // through this pointer, as the plain one could be left dangling.
            QPointer<MindStudioNoteSheet> open(note);
            note->close();
            // The answer to the save comes in through the event loop. The status is compared with
            // the translated string, so the wait works in whichever language is set.
            ok &= QTest::qWaitFor(
                [&] { return open && open->saveStatus() == AppLanguageStore::shared().t(u"mind.studio.noteNotSaved"); },
                5000);
            if (open)
                ok &= saveScreenshot(*open, folder, u"mind-studio-note-not-saved"_s);
            // Closed again, the edits wait for the note's next opening.
            if (open)
                open->close();
            // The PATCH route still answers 503, yet this second close has to let the sheet go.
            // The wait ends when the pointer is null.
            ok &= QTest::qWaitFor([&] { return !open; }, 5000);
        } else {
            ok = false;
        }
    }
    {
        // A generation under way: the badge in the header and the job card first in the gallery.
        routeSections(fake, u"s2"_s);
        fake.addRoute("GET", u"/v1/mind/notebooks/s2/artifacts"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {artifact(u"b1"_s, u"faq"_s, u"Pricing FAQ"_s, u"What does the beta cost?"_s)}}}));
        fake.addRoute("POST", u"/v1/mind/notebooks/s2/artifacts"_s, FakeResponse::json(200, job(u"queued"_s, 5)));
        // The start request answers queued at 5 percent and only this route answers running at 45.
        // Once the view shows a running job, it must have asked for the status after the start.
        fake.addRoute(
            "GET", u"/v1/mind/notebooks/s2/artifacts/jobs/j1"_s, FakeResponse::json(200, job(u"running"_s, 45)));
        StudioColumn view(u"s2"_s);
        view.column.show();
        ok &= QTest::qWaitFor([&] { return view.studio->artifacts().size() == 1; }, 5000);
        view.studio->generate(u"audio_overview"_s, {});
        // The job is tested before its status is read, since there may be none until the start
        // request is answered.
        ok &= QTest::qWaitFor(
            [&] { return view.studio->activeJob() && view.studio->activeJob()->status == u"running"_s; }, 5000);
        ok &= saveScreenshot(view.column, folder, u"mind-studio-running"_s);
        // The cancel is a coroutine that is started here and not awaited. The wait below keeps the
        // view alive until no run is in flight, so none reaches into the next screen.
        detach(view.studio->cancelStudioJob(), u"screens"_s);
        ok &= QTest::qWaitFor([&] { return MindStudioRun::inFlight() == 0; }, 5000);
    }
    {
        routeSections(fake, u"s3"_s);
        // The board stands alone here, without the studio or its scrolling column, so its own
        // loaded state is all there is to wait for.
        MindThinkingBoardView board(u"s3"_s, quietHost());
        board.resize(420, 440);
        board.show();
        ok &= QTest::qWaitFor([&] { return board.loaded(); }, 5000);
        ok &= saveScreenshot(board, folder, u"mind-thinking-board"_s);
    }
    return ok;
}
