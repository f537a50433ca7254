/*
 * Exercises a slide carousel with optional narration, acting through its methods and buttons and
 * reading back its labels, slide index and playback state. Each test builds a view from an Inputs
 * value, filled by hand or decoded from JSON. Playback runs on a fake clip, put in place before a
 * test and withdrawn after it, whose position the test advances by hand. The view takes up a new
 * position at its next tick, so checks that depend on one poll with the QTRY macros instead of
 * comparing at once.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/ui/artifacts/MindSlideCarouselView.h"
#include "support/OptionalTextMetaType.h"
#include "support/TestMain.h"
#include "FakeAudioClip.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using MindArtifactParse::Slide;
using MindClient::AudioChapterJSON;

namespace {

// Titles count from 1 while slide indexes count from 0: deck(3) holds "Slide 1" to "Slide 3" at
// indexes 0 to 2. The other fields stay empty.
QList<Slide> deck(int count)
{
    QList<Slide> slides;
    for (int i = 0; i < count; ++i)
        slides.append({u"Slide %1"_s.arg(i + 1), {}, {}, {}, {}, {}});
    return slides;
}

// `slide` is a zero-based index into the deck and is not checked against its size, so a test can
// name a slide that does not exist.
AudioChapterJSON slideChapter(const QString &id, double start, std::optional<qint64> slide)
{
    AudioChapterJSON c;
    c.id = id;
    c.start_sec = start;
    c.slide_index = slide;
    return c;
}

// The chapters go in just as given, in whatever order the test lists them.
MindSlideCarouselView::Inputs withAudio(int slides, QList<AudioChapterJSON> chapters)
{
    MindSlideCarouselView::Inputs in;
    in.slides = deck(slides);
    in.audio = MindAudioBytes::fromBytes("narration");
    in.chapters = std::move(chapters);
    return in;
}

} // namespace

class TestMindSlideCarousel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }
    void init() { FakeAudioClip::install(); }
    // Qt Test runs init and cleanup around each test function and each data row, so no row
    // inherits the factory set for the one before.
    void cleanup() { AudioClipPlayer::setFactory({}); }

    void countsAndNavigates()
    {
        MindSlideCarouselView::Inputs in;
        in.slides = deck(7);
        MindSlideCarouselView view(in);
        QCOMPARE(view.counterLabel()->text(), u"1 / 7"_s);
        QVERIFY(!view.previousButton()->isEnabled());
        view.next();
        view.next();
        QCOMPARE(view.counterLabel()->text(), u"3 / 7"_s);
        // From index 2, ten more steps would lead to 12; the index has to stop at 6, the last of
        // seven slides.
        for (int i = 0; i < 10; ++i)
            view.next();
        QCOMPARE(view.index(), 6);
        QVERIFY(!view.nextButton()->isEnabled());
        QVERIFY(view.previousButton()->isEnabled());
        // Without actions the row holds only Previous and Next.
        QCOMPARE(view.controlButtons().size(), 2);
        // The view is never shown here, so isVisible() would be false for every child; isHidden()
        // tells whether the widget itself was hidden.
        QVERIFY(!view.findChild<QWidget *>(u"mind-video-audio-pending"_s)->isHidden());
    }

    void badgesAndBullets_data()
    {
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<std::optional<QString>>("layout");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("bullets");
        const std::optional<QString> none;
        QTest::newRow("checklist") << none << std::optional(u"checklist"_s) << u"CHECKLIST"_s
                                   << QStringList {u"\u2611 A"_s, u"\u2611 B"_s};
        // The layout is matched with its case: "Checklist" gives the same upper-case badge as
        // "checklist" but gets plain bullets, not ticked boxes.
        QTest::newRow("Checklist is not checklist")
            << none << std::optional(u"Checklist"_s) << u"CHECKLIST"_s << QStringList {u"\u2022 A"_s, u"\u2022 B"_s};
        QTest::newRow("role only") << std::optional(u"intro"_s) << none << u"INTRO"_s
                                   << QStringList {u"\u2022 A"_s, u"\u2022 B"_s};
        QTest::newRow("role and layout") << std::optional(u"intro"_s) << std::optional(u"split"_s)
                                         << u"INTRO \u00b7 SPLIT"_s << QStringList {u"\u2022 A"_s, u"\u2022 B"_s};
        QTest::newRow("neither") << none << none << QString() << QStringList {u"\u2022 A"_s, u"\u2022 B"_s};
    }
    void badgesAndBullets()
    {
        QFETCH(std::optional<QString>, role);
        QFETCH(std::optional<QString>, layout);
        QFETCH(QString, badge);
        QFETCH(QStringList, bullets);
        MindSlideCarouselView::Inputs in;
        // In the slide's field order the layout comes before the role, the reverse of the data
        // columns. Both are optional strings, so swapping them would still compile.
        in.slides = {{u"T"_s, {u"A"_s, u"B"_s}, {}, layout, role, {}}};
        MindSlideCarouselView view(in);
        QCOMPARE(view.badgeLabel()->isHidden(), badge.isEmpty());
        QCOMPARE(view.badgeLabel()->text(), badge);
        QCOMPARE(view.bulletLines(), bullets);
    }

    // The slides follow the narration's chapters at each tick; a slide chosen by hand while it
    // plays gives way at the next tick.
    void slidesFollowTheNarration()
    {
        // The chapters are out of order on purpose, and the last one names slide 9 of a deck whose
        // indexes end at 4.
        MindSlideCarouselView view(withAudio(
            5, {slideChapter(u"late"_s, 30, 2), slideChapter(u"start"_s, 0, 0), slideChapter(u"off"_s, 60, 9)}));
        view.show();
        // The chapter starting at 0 was passed second; finding its row first shows that rows are
        // sorted by start time.
        QCOMPARE(view.chapterRows().first()->objectName(), u"mind-video-chapter-start"_s);
        QCOMPARE(view.timeLabel()->text(), AppLanguageStore::shared().t(u"mind.studioVideoNarration"));
        view.togglePlayback();
        QVERIFY(view.playing());
        FakeAudioClip *clip = FakeAudioClip::last;
        // 31 seconds lies past the chapter at 30 and before the one at 60, so the narration is in
        // "late", which carries slide index 2.
        clip->advance(31);
        QTRY_COMPARE(view.index(), 2);
        QCOMPARE(view.timeLabel()->text(), u"0:31 / 12:40"_s);
        view.previous();
        QCOMPARE(view.index(), 1);
        // At 32 seconds the narration is still in the same chapter, yet the tick brings the slide
        // back: the chapter is applied again, not just when it changes.
        clip->advance(1);
        QTRY_COMPARE(view.index(), 2);
        // A chapter on a slide outside the deck moves nothing.
        clip->advance(30);
        // 31 + 1 + 30 = 62, inside the chapter at 60. Waiting for this position first proves that
        // a tick has seen it; without that, the index check below would pass before anything could
        // have moved.
        QTRY_COMPARE(view.current(), 62.0);
        QCOMPARE(view.index(), 2);
        // Paused, a slide chosen by hand stays.
        view.togglePlayback();
        view.previous();
        // That nothing happens cannot be polled for, so the test waits out two tick intervals,
        // time enough for a running tick to pull the slide back to 2.
        QTest::qWait(2 * MindSlideCarouselView::kTickMs);
        QCOMPARE(view.index(), 1);
        // A chapter jump moves the slide and plays from its start.
        view.chapterRows().at(1)->click();
        // Row 1 in sorted order is "late": slide 2, starting at 30 seconds. The clip, last at 62,
        // has to go back there.
        QCOMPARE(view.index(), 2);
        QVERIFY(view.playing());
        QCOMPARE(clip->position(), 30.0);
    }

    // With no audio, a chapter click still sets both the slide and the current time, here 3 and
    // 20, but starts no playback.
    void jumpWithoutNarrationMovesTheSlide()
    {
        MindSlideCarouselView::Inputs in;
        in.slides = deck(4);
        in.chapters = {slideChapter(u"a"_s, 0, 0), slideChapter(u"b"_s, 20, 3)};
        in.audioError = u"tts failed"_s;
        MindSlideCarouselView view(in);
        QVERIFY(!view.playButton());
        QVERIFY(view.findChild<QWidget *>(u"mind-video-audio-error"_s));
        view.chapterRows().at(1)->click();
        QCOMPARE(view.index(), 3);
        QCOMPARE(view.current(), 20.0);
        QVERIFY(!view.playing());
    }

    void regenerateIsGuardedFor400ms()
    {
        QList<int> asked;
        MindSlideCarouselView::Inputs in;
        in.slides = deck(3);
        // The callback gets the zero-based index of the slide on show. It captures `asked` by
        // reference, so the list is declared before the view that may call it.
        in.onRegenAudio = [&](int slide) { asked.append(slide); };
        in.onExportPdf = [] {};
        MindSlideCarouselView view(in);
        // Previous and Next, plus one button for each of the two actions set above.
        QCOMPARE(view.controlButtons().size(), 4);
        view.next();
        view.regenButton()->click();
        view.regenButton()->click();
        // Calling the method directly goes past the disabled button, so this checks that the guard
        // sits in regenerate() too. Of three requests one gets through, for index 1.
        view.regenerate();
        QCOMPARE(asked, QList<int> {1});
        QVERIFY(!view.regenButton()->isEnabled());
        QCOMPARE(view.regenButton()->text(), AppLanguageStore::shared().t(u"mind.studioRegenBusy"));
        // The guard lifts by itself after a while; the limit of 2000 ms leaves a slow machine
        // ample room beyond the 400 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!view.regenBusy(), 2000);
        view.regenButton()->click();
        QCOMPARE(asked, (QList<int> {1, 1}));
    }

    void readsAVideoBody()
    {
        // The second slide has an empty title and no other content, and the second hint has no
        // message: neither may come through. The score of 86.5 has to round to 87.
        const QJsonObject json {{u"title"_s, u"Deck"_s},
            {u"slides"_s, QJsonArray {QJsonObject {{u"title"_s, u"One"_s}}, QJsonObject {{u"title"_s, u""_s}}}},
            {u"audio_base64"_s, u"bmFy"_s}, {u"quality_score"_s, 86.5},
            {u"quality_hints"_s, QJsonArray {QJsonObject {{u"message"_s, u"Slide 2 is dense"_s}}, QJsonObject {}}}};
        const auto body = json::decode<MindClient::ArtifactBodyJSON>(json);
        QVERIFY(body);
        // Declared before the inputs and the view, the owner is destroyed after both.
        QObject owner;
        MindSlideCarouselView::Inputs in = MindSlideCarouselView::inputsFrom(*body, &owner);
        QCOMPARE(in.slides.size(), 1);
        QCOMPARE(in.qualityScore, std::optional(87));
        QVERIFY(in.audio);
        MindSlideCarouselView view(in);
        const QWidget *quality = view.findChild<QWidget *>(u"mind-video-quality"_s);
        QVERIFY(quality);
        QStringList texts;
        for (const QLabel *label : quality->findChildren<QLabel *>())
            texts.append(label->text());
        // One label for the score and one for the hint with a message; the empty hint object adds
        // none.
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.first().contains(u"87"_s));
        // A body without a score gives no value at all, which keeps it apart from a score of 0.
        QCOMPARE(MindSlideCarouselView::inputsFrom(MindClient::ArtifactBodyJSON {}, &owner).qualityScore, std::nullopt);
    }

    // Narration that cannot be played: the jump still moves the slide, and the reason is shown.
    void unplayableNarrationSaysSo()
    {
        MindSlideCarouselView::Inputs in;
        in.slides = deck(3);
        // The text is not valid base64, yet the view is built without complaint: the error label
        // stays hidden until playback is tried.
        in.audio = new MindAudioBytes(MindClient::Base64Audio("not base64!"));
        in.chapters = {slideChapter(u"a"_s, 0, 0), slideChapter(u"b"_s, 20, 2)};
        MindSlideCarouselView view(in);
        QVERIFY(view.playErrorLabel()->isHidden());
        view.togglePlayback();
        QTRY_VERIFY(!view.playErrorLabel()->isHidden());
        QVERIFY(!view.playing());
        view.chapterRows().at(1)->click();
        QCOMPARE(view.index(), 2);
        QVERIFY(!view.playing());
        // Unlike the case with no audio at all, the jump leaves the time at 0 although the chapter
        // starts at 20, and the label keeps its idle text.
        QCOMPARE(view.current(), 0.0);
        QCOMPARE(view.timeLabel()->text(), AppLanguageStore::shared().t(u"mind.studioVideoNarration"));
    }

    void emptyDeckShowsOnlyItsTitle()
    {
        MindSlideCarouselView::Inputs in;
        in.title = u"Deck"_s;
        MindSlideCarouselView view(in);
        QCOMPARE(view.findChildren<QLabel *>().size(), 1);
        // Without slides the counter is not created, so the accessor returns null; callers have to
        // check it before use.
        QVERIFY(!view.counterLabel());
    }
};

MURMELA_TEST_MAIN(TestMindSlideCarousel)
#include "tst_mindslidecarousel.moc"
