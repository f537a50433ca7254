// The highlights section with its sheets and reader, and the artifact views, for the Mind screenshots.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "mind/highlights/MindHighlights.h"
#include "mind/ui/highlights/MindHighlightsSection.h"
#include "mind/ui/renderers/MindActionItemExtractor.h"
#include "mind/ui/renderers/MindInfographicView.h"
#include "mind/ui/renderers/MindMermaidView.h"
#include "mind/ui/renderers/MindTimelineView.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "../HighlightJson.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// insert() replaces a "quote" that is already in the object, so the given text wins over whatever
// the helper put there.
QJsonObject quoted(const QString &id, const QString &color, const QString &quote, const std::optional<QString> &note)
{
    QJsonObject object = highlightJson(id, u"sh"_s, color, note);
    object.insert(u"quote"_s, quote);
    return object;
}

// A widget of a fixed width on the window's background, as a pane would hold it.
template <typename View> bool shoot(View *view, int width, const QString &folder, const QString &name)
{
    // The frame becomes the view's parent and dies on return, so everything needed from the view
    // has to be read before this call.
    QWidget frame;
    frame.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(view);
    frame.setFixedWidth(width);
    // The width is fixed, so only the height follows the content here.
    frame.adjustSize();
    return saveScreenshot(frame, folder, name);
}

} // namespace

// Routes are registered before the widgets that request them. Waits count towards the result like
// saves do: a timeout makes it false, but the run goes on to the next step.
bool takeHighlightsScreenshots(FakeService &fake, const QString &folder)
{
    bool ok = true;
    // Three highlights with different colours, of which only "h1" has a note. The wait for three
    // cards below depends on this count.
    fake.addRoute("GET", u"/v1/mind/notebooks/nh/highlights"_s,
        FakeResponse::json(200,
            QJsonObject {{u"highlights"_s,
                QJsonArray {
                    quoted(u"h1"_s, u"yellow"_s,
                        u"The beta opens to the first hundred teams in March; feedback decides the April scope."_s,
                        u"Check with sales"_s),
                    quoted(u"h2"_s, u"green"_s, u"Offline mode is the most asked-for feature."_s, std::nullopt),
                    quoted(u"h3"_s, u"purple"_s,
                        u"Every release gets a written rollback plan before it is announced, reviewed by the on-call lead."_s,
                        std::nullopt)}}}));
    // The quotes of "h1" and "h2" stand word for word in this body, and the reader step below
    // searches for the second one. The quote of "h3" runs on past the end of the body's last
    // sentence, so it has no exact match here.
    fake.addRoute("GET", u"/v1/mind/sources/sh/body"_s,
        FakeResponse::json(200,
            QJsonObject {{u"source_id"_s, u"sh"_s},
                {u"body"_s,
                    u"Roadmap 2027\n\nThe beta opens to the first hundred teams in March; feedback decides the "
                    "April scope.\n\nOffline mode is the most asked-for feature. Sync conflicts are shown side by "
                    "side and nothing is overwritten without asking.\n\nEvery release gets a written rollback plan."_s},
                {u"updated_at"_s, u"t"_s}}));
    // Creating and editing are both refused on purpose, with 422 and 409, so the sheets stay open
    // with an error line to photograph.
    fake.addRoute("POST", u"/v1/mind/notebooks/nh/highlights"_s,
        FakeResponse::json(422, QJsonObject {{u"error"_s, u"The notebook is read-only."_s}}));
    fake.addRoute("PATCH", u"/v1/mind/highlights/h1"_s,
        FakeResponse::json(409, QJsonObject {{u"error"_s, u"The highlight was changed elsewhere."_s}}));
    {
        QWidget frame;
        frame.setAutoFillBackground(true);
        frame.setFixedWidth(320);
        auto *layout = new QVBoxLayout(&frame);
        auto *section = new MindHighlightsSection(u"nh"_s, u"sh"_s, u"Roadmap 2027"_s);
        layout->addWidget(section);
        layout->addStretch(1);
        // The cards arrive with the reply, so the event loop has to run until all three exist;
        // saving earlier would show an unfinished section.
        ok &= QTest::qWaitFor([&] { return section->cards().size() == 3; }, 5000);
        frame.resize(320, 420);
        ok &= saveScreenshot(frame, folder, u"mind-highlights-section"_s);

        section->readerButton()->click();
        ok &= QTest::qWaitFor([&] { return section->readerSheet() != nullptr; }, 5000);
        MindSourceHighlightReaderSheet *reader = section->readerSheet();
        // find() returns a cursor with the match selected, or a null cursor when the text is
        // absent. Changing this sentence in the body route means changing it here too.
        QTextCursor cursor = reader->body()->document()->find(u"Offline mode is the most asked-for feature."_s);
        reader->body()->setTextCursor(cursor);
        reader->body()->setFocus();
        // Works on the selection set just above, so it must follow setTextCursor and come before
        // the create button is clicked.
        reader->useSelection();
        reader->resize(560, 420);
        ok &= saveScreenshot(*reader, folder, u"mind-highlight-reader"_s);

        reader->createButton()->click();
        // Checked without a wait: the sheet is expected to exist as soon as the click returns.
        ok &= section->createSheet() != nullptr;
        MindHighlightCreateSheet *create = section->createSheet();
        create->note()->setText(u"Ask support for numbers"_s);
        create->colors()->dots().at(1)->click();
        create->resize(440, 320);
        ok &= saveScreenshot(*create, folder, u"mind-highlight-create-sheet"_s);
        create->saveButton()->click();
        // isHidden() reports whether the line itself was hidden, whereas isVisible() would also be
        // false whenever its window is not on screen.
        ok &= QTest::qWaitFor([&] { return !create->errorLine()->isHidden(); }, 5000);
        ok &= saveScreenshot(*create, folder, u"mind-highlight-create-sheet-failed"_s);
        create->reject();
        // The section is expected to drop the sheet as soon as it is rejected, so the create
        // pointer must not be used from here on.
        ok &= section->createSheet() == nullptr;

        // The button is found by its object name, so the two have to change together. The PATCH
        // route exists only for "h1", so the first card has to be that highlight for the 409
        // message to appear.
        section->cards().first()->findChild<QPushButton *>(u"mind-highlight-edit-open"_s)->click();
        MindHighlightEditSheet *edit = section->editSheet();
        ok &= edit != nullptr;
        edit->resize(420, 260);
        ok &= saveScreenshot(*edit, folder, u"mind-highlight-edit-sheet"_s);
        edit->saveButton()->click();
        ok &= QTest::qWaitFor([&] { return !edit->errorLine()->isHidden(); }, 5000);
        ok &= saveScreenshot(*edit, folder, u"mind-highlight-edit-sheet-failed"_s);

        QWidget emptyFrame;
        emptyFrame.setAutoFillBackground(true);
        emptyFrame.setFixedWidth(320);
        auto *emptyLayout = new QVBoxLayout(&emptyFrame);
        // Same notebook, so the same route replies with three highlights, but all were built for
        // source "sh" and not "other"; the section has none of its own to show.
        auto *empty = new MindHighlightsSection(u"nh"_s, u"other"_s, std::nullopt);
        emptyLayout->addWidget(empty);
        // Waits for the model to finish and not for a card count, because zero cards is equally
        // true before the reply arrives.
        ok &= QTest::qWaitFor([&] { return !empty->model()->busy(); }, 5000);
        ok &= saveScreenshot(emptyFrame, folder, u"mind-highlights-section-empty"_s);
    }
    {
        // The last section has a heading and no points, which covers the empty case.
        auto *infographic = new MindInfographicView(u"Release 2027 at a glance"_s,
            {{u"Why now"_s, {u"Teams asked for offline work"_s, u"Sync conflicts fell by half in the pilot"_s}},
                {u"What ships"_s, {u"Offline mode"_s, u"Side-by-side conflicts"_s, u"Rollback plans"_s}},
                {u"Open questions"_s, {}}});
        // The export image is rendered by the view itself, without the frame and its margins, so
        // it is a separate picture from the one below.
        ok &= infographic->renderExportImage().save(screenshotPath(folder, u"mind-infographic-export"_s), "PNG");
        // The frame takes the view and deletes it.
        ok &= shoot(infographic, 420, folder, u"mind-infographic"_s);
    }
    // The entries are out of date order, with 2027-03 ahead of 2026-11, and "Scope fixed" has an
    // empty description.
    ok &= shoot(
        new MindTimelineView({{u"2027-03"_s, u"Beta opens"_s, u"The first hundred teams"_s},
            {u"2026-11"_s, u"Pilot"_s, u"Three teams, six weeks"_s}, {u"2027-04"_s, u"Scope fixed"_s, QString()},
            {u"2027-06"_s, u"Release"_s, u"With rollback plans"_s}}),
        380, folder, u"mind-timeline"_s);
    // The labels hold "<" and ">", which would be lost or misread if treated as markup. The graph
    // also mixes boxes, a decision, labelled edges, a quoted label and "Rethink", a node with no
    // label of its own.
    ok &= shoot(new MindMermaidView(u"graph TD\n  Idea[Idea] --> Pilot{Pilot < 6 weeks?}\n  Pilot -->|yes| Beta\n"
                                    "  Pilot -->|no| Rethink\n  Beta --> Release[\"Release <2027>\"]"_s),
        380, folder, u"mind-mermaid"_s);
    {
        fake.addRoute("POST", u"/v1/mind/extract-actions"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {QJsonObject {{u"text"_s, u"Book the venue for March"_s}},
                        QJsonObject {{u"text"_s, u"Send the agenda"_s}},
                        QJsonObject {{u"text"_s, u"Ask support for offline numbers"_s}},
                        QJsonObject {{u"text"_s, u"Write the rollback plan"_s}}}}}));
        // The route above must be in place first. No button is clicked here: setting the text is
        // the last step before the wait for one chip per item in the reply, four in all.
        auto *actions = new MindActionItemExtractor(u"nh"_s, [](const QString &) {});
        actions->setText(u"Plan the beta: venue, agenda, numbers and the rollback plan."_s);
        ok &= QTest::qWaitFor([&] { return actions->chips().size() == 4; }, 5000);
        ok &= shoot(actions, 360, folder, u"mind-chat-action-items"_s);
    }
    return ok;
}
