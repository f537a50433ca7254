// The artifact renderers, each in a light and a dark window, for the Mind screenshots.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/ui/artifacts/MindAudioOverviewPlayer.h"
#include "mind/ui/artifacts/MindChartView.h"
#include "mind/ui/artifacts/MindDataTableView.h"
#include "mind/ui/artifacts/MindKpiRowView.h"
#include "mind/ui/artifacts/MindMapCanvasView.h"
#include "mind/ui/artifacts/MindSlideCarouselView.h"
#include "support/Screenshots.h"
#include "artifacts/FakeAudioClip.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// A renderer on the window's background with a margin, as a preview shows it.
class Frame final : public QWidget
{
public:
    // Adding the content to the layout makes this frame its parent, so the content is deleted with
    // the frame. Pass a heap-allocated widget and keep no pointer to it beyond the frame's life.
    explicit Frame(QWidget *content, int width = 560)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        // The stretch takes up spare height, which keeps the content at its own height at the top.
        layout->addStretch(1);
        setAutoFillBackground(true);
        setFixedWidth(width);
    }
};

// Wraps the widget in a frame that lives only for this call, so the content is gone on return and
// its pointer must not be used again. Content that has to be driven between shots needs a Frame of
// its own, as the audio player and the mind map have below.
bool shoot(QWidget *content, const QString &folder, const QString &name, int width = 560)
{
    Frame frame(content, width);
    frame.adjustSize();
    // heightForWidth is -1 when nothing in the layout ties height to width, and the size hint's
    // height is used then. Wrapped text does tie them: at 560 pixels it needs more lines than its
    // unwrapped hint suggests, and the shot would be cut off without this.
    frame.resize(width, frame.heightForWidth(width) > 0 ? frame.heightForWidth(width) : frame.sizeHint().height());
    return saveScreenshot(frame, folder, name);
}

MindClient::AudioChapterJSON chapter(
    const QString &id, const QString &title, double start, qint64 slide = 0, std::optional<QString> speaker = {})
{
    MindClient::AudioChapterJSON c;
    c.id = id;
    c.title = title;
    c.start_sec = start;
    c.slide_index = slide;
    c.speaker = std::move(speaker);
    return c;
}

} // namespace

// Each result is folded in with &=, which always evaluates its right side, so one failed save does
// not stop the later shots but still makes the result false.
bool takeArtifactsScreenshots(const QString &folder)
{
    bool ok = true;
    // Has to come before the audio widgets are built, since the audio block below steers its clip
    // through FakeAudioClip::last.
    FakeAudioClip::install();
    using MindArtifactParse::ChartSpec;
    // The "Offline packs" row has two cells for three columns, so the shot also covers a row
    // without an owner.
    ok &= shoot(new MindDataTableView({u"Release plan"_s, {u"Release"_s, u"Month"_s, u"Owner"_s},
                    {{u"Sync"_s, u"May"_s, u"Ana"_s}, {u"Search"_s, u"June"_s, u"Lev"_s},
                        {u"Offline packs"_s, u"July"_s}, {u"Sharing"_s, u"August"_s, u"Mira"_s}}}),
        folder, u"mind-artifact-table"_s);
    // The values mix whole numbers, a fraction (2.5) and a zero, so the axis and an empty bar are
    // both in the picture.
    ChartSpec bars {u"Sources added per week"_s, u"bar"_s,
        {{u"W1"_s, 4}, {u"W2"_s, 7}, {u"W3"_s, 2.5}, {u"W4"_s, 11}, {u"W5"_s, 0}}, u"Five weeks of uploads"_s};
    ok &= shoot(new MindChartView(bars), folder, u"mind-artifact-chart-bar"_s);
    ChartSpec line {u"Reading time"_s, u"line"_s,
        {{u"Mon"_s, 20}, {u"Tue"_s, 35}, {u"Wed"_s, 15}, {u"Thu"_s, 50}, {u"Fri"_s, 42}}, std::nullopt};
    ok &= shoot(new MindChartView(line), folder, u"mind-artifact-chart-line"_s);
    // The slices add up to the eleven in the caption: 5 + 3 + 2 + 1.
    ChartSpec pie {u"Source types"_s, u"pie"_s, {{u"PDF"_s, 5}, {u"Web"_s, 3}, {u"Video"_s, 2}, {u"Notes"_s, 1}},
        u"Eleven sources"_s};
    ok &= shoot(new MindChartView(pie), folder, u"mind-artifact-chart-pie"_s);
    // The four entries cover up, down and flat, and "tickets" has neither a change nor a
    // direction.
    ok &= shoot(new MindKpiRowView({u"This quarter"_s,
                    {{u"revenue"_s, u"$1.2M"_s, u"+12%"_s, u"up"_s}, {u"churn"_s, u"3.1%"_s, u"-0.4 pt"_s, u"down"_s},
                        {u"NPS"_s, u"48"_s, u"0"_s, u"flat"_s}, {u"tickets"_s, u"214"_s, std::nullopt, std::nullopt}}}),
        folder, u"mind-artifact-kpi"_s);
    // The optional parts vary by card: "Basic" has no closing label, while "Enterprise" has one
    // but no description and an empty feature list.
    ok &= shoot(new MindCompareCardView({u"Plans"_s,
                    {{u"Basic"_s, u"For one person"_s, {u"5 notebooks"_s, u"Chat"_s}, std::nullopt},
                        {u"Pro"_s, u"For small teams"_s, {u"Unlimited notebooks"_s, u"Audio overviews"_s, u"SSO"_s},
                            u"Best value"_s},
                        {u"Enterprise"_s, std::nullopt, {}, u"Talk to us"_s}}}),
        folder, u"mind-artifact-compare"_s);

    {
        MindSlideCarouselView::Inputs in;
        in.title = u"Release planning overview"_s;
        in.slides = {{u"Where we stand"_s, {u"Sync ships in May"_s, u"Search follows in June"_s},
                         u"We start with the two releases that are planned."_s, u"split"_s, u"intro"_s,
                         u"Ship small, ship often."_s},
            {u"Checklist"_s, {u"Beta testers invited"_s, u"Docs updated"_s}, std::nullopt, u"checklist"_s, std::nullopt,
                std::nullopt},
            {u"Next steps"_s, {u"Plan offline packs"_s}, std::nullopt, std::nullopt, u"outro"_s, std::nullopt}};
        in.audio = MindAudioBytes::fromBytes("narration");
        // Slide indexes count from zero and follow the order of the slides above, so the chapter
        // starting at 42 seconds belongs to "Checklist", index 1.
        in.chapters = {chapter(u"c1"_s, u"Where we stand"_s, 0, 0), chapter(u"c2"_s, u"Checklist"_s, 42, 1),
            chapter(u"c3"_s, u"Next steps"_s, 95, 2)};
        in.qualityScore = 87;
        MindClient::VideoQualityHintJSON hint;
        hint.message = u"Slide 2 holds more text than it can show at once."_s;
        in.qualityHints = {hint};
        // These callbacks do nothing when called, but they are set, unlike those of the pending
        // carousel below.
        in.onExportPptx = [] {};
        in.onExportPdf = [] {};
        in.onExportMp4 = [] {};
        in.onRegenAudio = [](int) {};
        auto *carousel = new MindSlideCarouselView(in);
        ok &= shoot(carousel, folder, u"mind-artifact-slides"_s, 640);
        // Only the title and slides are filled in; audio, chapters, score, hints and callbacks
        // keep their defaults, which makes this the counterpart of the full carousel. The slides
        // are copied from the first inputs, so those must not be moved from earlier.
        MindSlideCarouselView::Inputs pending;
        pending.title = u"Release planning overview"_s;
        pending.slides = in.slides;
        ok &= shoot(new MindSlideCarouselView(pending), folder, u"mind-artifact-slides-pending"_s, 640);
    }
    {
        const QList<MindClient::AudioChapterJSON> chapters {chapter(u"c1"_s, u"Why the plan changed"_s, 0, 0, u"Ana"_s),
            chapter(u"c2"_s, u"Search moves to June"_s, 95, 0, u"Lev"_s), chapter(u"c3"_s, u"What comes next"_s, 310)};
        // The bytes are a plain word and not WAV data, so no real decoder could play them;
        // playback here depends on the fake clip.
        auto *player = new MindAudioOverviewPlayer(MindAudioBytes::fromBytes("overview"), u"audio/wav"_s, chapters,
            u"Ana: Welcome back. Today we look at the release plan.\nLev: Search moved by a month."_s, u"n1"_s,
            u"a1"_s);
        Frame frame(player);
        frame.show();
        player->togglePlayback();
        // A timeout only logs a warning and leaves the result alone, so the shot is still taken,
        // with the player not playing.
        if (!QTest::qWaitFor([&] { return player->playing(); }, 2000))
            qWarning("the audio overview did not start playing");
        // 101 lies between the second chapter's start at 95 and the third's at 310, so the shot
        // shows playback a little way into "Search moves to June".
        if (FakeAudioClip::last)
            FakeAudioClip::last->advance(101);
        // Waits one tick plus 100 ms with events running, so the player's own update can pick up
        // the new position before the save.
        QTest::qWait(MindAudioOverviewPlayer::kTickMs + 100);
        frame.adjustSize();
        ok &= saveScreenshot(frame, folder, u"mind-artifact-audio"_s);
        // The session is opened, then joined, and only then is the question typed and the sheet
        // fetched. The sheet is a dialog of its own, so it is saved directly and not through the
        // frame.
        player->openInteractive();
        player->joinInteractive();
        player->questionField()->setText(u"Why did search move?"_s);
        QDialog *sheet = player->interactiveSheet();
        sheet->adjustSize();
        ok &= saveScreenshot(*sheet, folder, u"mind-artifact-audio-interactive"_s);
        sheet->hide();
        ok &= shoot(new MindAudioChapterPendingPreview(chapters, u"Ana: Welcome back."_s), folder,
            u"mind-artifact-audio-pending"_s);
    }
    {
        // Each node gives its id, label and parent id; the root "r" has no parent. That makes
        // three levels, with "q1" and "q2" under "q", and the long "q1" label tests the node
        // width.
        const QList<MindClient::MindMapNode> nodes {{u"r"_s, u"Release planning"_s, std::nullopt},
            {u"s"_s, u"Sync"_s, u"r"_s}, {u"q"_s, u"Search"_s, u"r"_s}, {u"o"_s, u"Offline packs"_s, u"r"_s},
            {u"s1"_s, u"Conflict resolution"_s, u"s"_s}, {u"q1"_s, u"Ranking by freshness and relevance"_s, u"q"_s},
            {u"q2"_s, u"Filters"_s, u"q"_s}};
        auto *map = new MindMapCanvasView(nodes, u"r"_s);
        Frame frame(map, 640);
        frame.show();
        frame.adjustSize();
        ok &= saveScreenshot(frame, folder, u"mind-artifact-mindmap"_s);
        // focus() takes a laid-out node and not an id, so the node is looked up in the layout by
        // its id first.
        for (const auto &node : map->layoutTree()) {
            if (node.id == u"q1")
                map->focus(node);
        }
        frame.adjustSize();
        ok &= saveScreenshot(frame, folder, u"mind-artifact-mindmap-focused"_s);
    }
    // The factory is static and would outlive this function, so it is cleared once the last audio
    // widget is done.
    AudioClipPlayer::setFactory({});
    return ok;
}
