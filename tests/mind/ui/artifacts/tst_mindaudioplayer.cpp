/*
 * Tests audio overviews from stored Base64 text to playback: decoding, the clip, the chapter list,
 * the time label and the spoken question and answer. Players get their clips from a factory that
 * is set to a fake before each test, so a test can move the play head, end the clip or refuse to
 * open it. Questions go over HTTP to a local fake service, whose address the shared host object
 * supplies. Decoding, replies and label updates arrive through the event loop, so the tests wait
 * for them with the QTRY macros. One test uses the real Qt player and skips itself where no
 * fitting backend exists.
 */
#include <QtTest>

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/artifacts/MindArtifactStyle.h"
#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/ui/artifacts/MindAudioChapterMarkers.h"
#include "mind/ui/artifacts/MindAudioOverviewPlayer.h"
#include "support/FakeService.h"
#include "support/OptionalTextMetaType.h"
#include "support/TestMain.h"
#include "../../TestMindHost.h"
#include "FakeAudioClip.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using MindClient::AudioChapterJSON;

// Lets a list of chapters be a column of a test table. The macro specialises a Qt template, so it
// stands outside the namespaces and spells the type in full.
Q_DECLARE_METATYPE(QList<murmela::MindClient::AudioChapterJSON>)

namespace {

// An empty id string leaves the id unset, which lets a test reach the fallback names; the pointer
// itself must not be null. Times and slide that are not given stay unset, which is not the same as
// 0.
AudioChapterJSON chapter(
    const char *id, std::optional<double> startSec, std::optional<double> start = {}, std::optional<qint64> slide = {})
{
    AudioChapterJSON c;
    if (*id)
        c.id = QString::fromLatin1(id);
    c.start_sec = startSec;
    c.start = start;
    c.slide_index = slide;
    return c;
}

// Joins the resolved ids, so one string comparison checks both the order and the fallback names.
QString ids(const QList<AudioChapterJSON> &chapters)
{
    QStringList result;
    for (const AudioChapterJSON &c : chapters)
        result.append(c.idResolved());
    return result.join(u',');
}

// Encodes the raw bytes first, because the player's input is Base64 text. The heap object goes
// straight into a player's constructor.
MindAudioBytes *audioOf(const QByteArray &bytes)
{
    return new MindAudioBytes(MindClient::Base64Audio(bytes.toBase64()));
}

} // namespace

class TestMindAudioPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Called before any player exists, so the choice of backend is in place when the first one
        // is made.
        AudioClipPlayer::preferMemoryBackend();
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QVERIFY(fake.start());
        // The address is known only once the service has started, so this must follow start().
        host.base = fake.baseUrl(u"/v1/"_s).toString();
        MindHost::install(&host);
    }
    // The installed pointer refers to a member of this object, so it is withdrawn before the
    // object is destroyed.
    void cleanupTestCase() { MindHost::install(nullptr); }
    // Runs before each test function and each row of its table; cleanup() takes the factory away
    // again after each.
    void init() { FakeAudioClip::install(); }
    void cleanup() { AudioClipPlayer::setFactory({}); }

    void formatsTimes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"0:00"_s;
        QTest::newRow("negative") << -3.0 << u"0:00"_s;
        // Seconds are cut off, not rounded, so the label never runs ahead of the clip.
        QTest::newRow("truncated") << 59.9 << u"0:59"_s;
        QTest::newRow("a minute") << 65.0 << u"1:05"_s;
        QTest::newRow("75.9") << 75.9 << u"1:15"_s;
        // There is no hours field: 3725 = 62 * 60 + 5.
        QTest::newRow("minutes not capped") << 3725.0 << u"62:05"_s;
        // NaN and infinity have to be caught before the conversion to whole seconds, which C++
        // leaves undefined for them.
        QTest::newRow("not a number") << std::nan("") << u"0:00"_s;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"0:00"_s;
    }
    void formatsTimes()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(MindArtifactStyle::formatTime(seconds), text);
    }

    // The chapter order and the chapter under the play head.
    void chapterTable_data()
    {
        QTest::addColumn<QList<AudioChapterJSON>>("chapters");
        QTest::addColumn<double>("time");
        QTest::addColumn<QString>("order");
        QTest::addColumn<std::optional<QString>>("active");
        const QList<AudioChapterJSON> fiveTen {chapter("a", 5), chapter("b", 10)};
        QTest::newRow("none") << QList<AudioChapterJSON>() << 3.0 << QString() << std::optional<QString>();
        // Before the first start the first chapter already counts as active, so a non-empty list
        // always has one.
        QTest::newRow("before every start") << fiveTen << 2.0 << u"a,b"_s << std::optional(u"a"_s);
        QTest::newRow("at the first start") << fiveTen << 5.0 << u"a,b"_s << std::optional(u"a"_s);
        QTest::newRow("at the second start") << fiveTen << 10.0 << u"a,b"_s << std::optional(u"b"_s);
        QTest::newRow("after the last") << fiveTen << 99.0 << u"a,b"_s << std::optional(u"b"_s);
        // At 12 both chapters have begun, and the later one in the list as given wins, not the one
        // with the greater start. The active chapter is thus worked out on the unsorted list.
        QTest::newRow("unsorted: last begun in list order") << QList<AudioChapterJSON> {chapter("late", 10),
            chapter("early", 5)} << 12.0 << u"early,late"_s << std::optional(u"early"_s);
        // The sort is stable: x stays before y at the same start, and y, the later of the two, is
        // active.
        QTest::newRow("equal starts keep their order") << QList<AudioChapterJSON> {chapter("z", 1), chapter("x", 3),
            chapter("y", 3)} << 3.0 << u"z,x,y"_s << std::optional(u"y"_s);
        // The starts come out as s 30, both 0 (its start_sec of 0 beats 40), t 10 and n 0. At time
        // 0 both "both" and "n" have begun, and n is later in the list.
        QTest::newRow("start_sec over start, none as 0") << QList<AudioChapterJSON> {chapter("s", 30),
            chapter("both", 0, 40), chapter("t", {}, 10), chapter("n", {})}
                                                         << 0.0 << u"both,n,t,s"_s << std::optional(u"n"_s);
        // Without an id the title serves as one, and without either the text "ch". The titled
        // chapter has no start and counts as 0.
        AudioChapterJSON titled;
        titled.title = u"Intro"_s;
        QTest::newRow("title, then ch") << QList<AudioChapterJSON> {titled, chapter("", 8)} << 9.0 << u"Intro,ch"_s
                                        << std::optional(u"ch"_s);
    }
    void chapterTable()
    {
        QFETCH(QList<AudioChapterJSON>, chapters);
        QFETCH(double, time);
        QFETCH(QString, order);
        QFETCH(std::optional<QString>, active);
        QCOMPARE(ids(MindAudioChapterMarkers::sorted(chapters)), order);
        QCOMPARE(MindAudioChapterMarkers::activeChapterID(chapters, time), active);
    }

    // The last argument is the number of slides. An index is returned only if it lies from 0 to
    // that number minus one: slide 9 of 5, slide -1 and any slide of 0 give nothing.
    void slideOfTheActiveChapter()
    {
        const QList<AudioChapterJSON> chapters {
            chapter("a", 0, {}, 0), chapter("b", 30, {}, 2), chapter("c", 60, {}, 9)};
        QCOMPARE(MindVideoChapterMarkers::slideIndex(chapters, 10, 5), std::optional(0));
        QCOMPARE(MindVideoChapterMarkers::slideIndex(chapters, 31, 5), std::optional(2));
        QCOMPARE(MindVideoChapterMarkers::slideIndex(chapters, 61, 5), std::nullopt);
        QCOMPARE(MindVideoChapterMarkers::slideIndex(chapters, 10, 0), std::nullopt);
        QCOMPARE(MindVideoChapterMarkers::slideIndex({}, 10, 5), std::nullopt);
        QCOMPARE(MindVideoChapterMarkers::slideIndex({chapter("n", 0, {}, -1)}, 1, 5), std::nullopt);
    }

    // Play, pause and seek on the fake clip; the audio is decoded once, on the first play.
    void playsPausesAndSeeks()
    {
        // The counter runs on through the whole program, so tests compare with its value at their
        // start.
        const int decodes = MindAudioBytes::decodeCount();
        MindAudioOverviewPlayer player(audioOf("RIFF-audio"), u"audio/wav"_s, {chapter("b", 30), chapter("a", 0)},
            u"The script"_s, u"n1"_s, u"art1"_s);
        player.show();
        // There is no length to show until a clip is open, so the label stays hidden until the
        // first play.
        QVERIFY(player.timeLabel()->isHidden());
        QCOMPARE(player.playButton()->text(), u"Play"_s);
        // The chapters are passed in as b, a; at time 0 the active one is a, which starts at 0.
        QCOMPARE(player.chapterList()->activeChapterID(), std::optional(u"a"_s));

        player.togglePlayback();
        QTRY_VERIFY(player.playing());
        QCOMPARE(FakeAudioClip::last->bytes(), QByteArray("RIFF-audio"));
        QCOMPARE(player.playButton()->text(), u"Pause"_s);
        QVERIFY(!player.timeLabel()->isHidden());
        FakeAudioClip::last->advance(75.9);
        // The fake clip is 760 seconds long, hence 12:40. The label is refreshed a little later,
        // so the test waits for it.
        QTRY_COMPARE(player.timeLabel()->text(), u"1:15 / 12:40"_s);

        player.togglePlayback();
        QVERIFY(!player.playing());
        QVERIFY(!FakeAudioClip::last->playing());
        player.togglePlayback();
        QVERIFY(player.playing());
        // Going on after a pause keeps the position and does not start again from 0.
        QCOMPARE(FakeAudioClip::last->position(), 75.9);

        // A chapter click seeks and plays, also from pause; the highlight follows.
        player.togglePlayback();
        // The rows are sorted by start, so row 1 is chapter b at 30 although b was given first.
        player.chapterList()->rows().at(1)->click();
        QVERIFY(player.playing());
        QCOMPARE(player.current(), 30.0);
        QCOMPARE(player.chapterList()->activeChapterID(), std::optional(u"b"_s));
        // A target before the beginning is held at 0.
        player.seek(-4);
        QCOMPARE(FakeAudioClip::last->position(), 0.0);
        // Pausing, seeking and playing again all used the one clip and the one decoded copy.
        QCOMPARE(FakeAudioClip::opened, 1);
        QCOMPARE(MindAudioBytes::decodeCount(), decodes + 1);

        // The end is noticed by the tick.
        FakeAudioClip::last->finish();
        QTRY_VERIFY(!player.playing());
        QCOMPARE(player.playButton()->text(), u"Play"_s);
    }

    // The list's records hand their audio to the players: two overviews asked for at once are
    // decoded one after the other, each record then holds the bytes in place of its text, and
    // a later player of the same record plays them without a second decode.
    void theRecordsHandTheirAudioToThePlayers()
    {
        // The checks at the end read these same records, so the decoded bytes must reach them
        // through the MindAudioBytes objects built from them.
        const QList<MindClient::Base64Audio> records {MindClient::Base64Audio(QByteArray("first").toBase64()),
            MindClient::Base64Audio(QByteArray("second").toBase64())};
        const int decodes = MindAudioBytes::decodeCount();
        MindAudioBytes first(records.at(0));
        MindAudioBytes second(records.at(1));
        QSignalSpy firstReady(&first, &MindAudioBytes::ready);
        QSignalSpy secondReady(&second, &MindAudioBytes::ready);
        first.request();
        second.request();
        // Only one decode has begun after two requests; the second waits for the first to end.
        QCOMPARE(MindAudioBytes::decodeCount(), decodes + 1);
        QTRY_COMPARE(secondReady.size(), 1);
        // The second is ready only after the first, so by now the first has reported exactly once.
        QCOMPARE(firstReady.size(), 1);
        QCOMPARE(second.bytes(), std::optional(QByteArray("second")));
        QCOMPARE(MindAudioBytes::decodeCount(), decodes + 2);
        for (const MindClient::Base64Audio &record : records)
            QVERIFY(record.decodedBytes().has_value());
        // The text is made again where it is asked for (a record written to the cache).
        QCOMPARE(records.at(0).base64Text(), QByteArray("first").toBase64());

        MindAudioOverviewPlayer again(
            new MindAudioBytes(records.at(0)), u"audio/wav"_s, {}, std::nullopt, u"n1"_s, u"art1"_s);
        again.togglePlayback();
        QTRY_VERIFY(again.playing());
        QCOMPARE(FakeAudioClip::last->bytes(), QByteArray("first"));
        // The count has not moved: the new player found the bytes in the record.
        QCOMPARE(MindAudioBytes::decodeCount(), decodes + 2);
    }

    void audioThatCannotPlaySaysSo_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<bool>("noBackend");
        // A line break within the text is enough for the decoder to refuse it. The next row does
        // decode, but the clip cannot be opened.
        QTest::newRow("not Base64") << QByteArray("UklG\nRg==") << false;
        QTest::newRow("unreadable file") << QByteArray("YmFk") << false;
        QTest::newRow("no backend") << QByteArray("UklGRg==") << true;
    }
    void audioThatCannotPlaySaysSo()
    {
        QFETCH(QByteArray, base64);
        QFETCH(bool, noBackend);
        // Set before the player is used, because the clip is asked for only at the first play.
        FakeAudioClip::noBackend = noBackend;
        MindAudioOverviewPlayer player(new MindAudioBytes(MindClient::Base64Audio(base64)), u"audio/wav"_s, {},
            std::nullopt, QString(), QString());
        player.show();
        // Both ids are empty here, and then no button for joining is offered.
        QVERIFY(!player.joinButton());
        player.togglePlayback();
        QTRY_VERIFY(!player.errorLabel()->isHidden());
        QVERIFY(!player.errorLabel()->text().isEmpty());
        // Whichever step fails, the player ends in the same state: a visible message, no clip, no
        // time.
        QVERIFY(!player.playing());
        QVERIFY(!player.hasPlayer());
        QVERIFY(player.timeLabel()->isHidden());
    }

    // The spoken answer plays only when the service says its audio is ready and it decodes.
    void asksAndAnswers_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("spoken");
        const QString audio = QString::fromLatin1(QByteArray("answer-audio").toBase64());
        QTest::newRow("playable") << QJsonObject {{u"answer"_s, u"Yes."_s}, {u"audio_base64"_s, audio},
            {u"audio_pending"_s, false}}
                                  << 200 << true;
        // Audio is played only if audio_pending is there and false; a missing field counts as not
        // ready.
        QTest::newRow("pending absent") << QJsonObject {{u"answer"_s, u"Yes."_s}, {u"audio_base64"_s, audio}} << 200
                                        << false;
        QTest::newRow("still pending") << QJsonObject {{u"answer"_s, u"Yes."_s}, {u"audio_base64"_s, audio},
            {u"audio_pending"_s, true}} << 200
                                       << false;
        QTest::newRow("not Base64") << QJsonObject {{u"answer"_s, u"Yes."_s}, {u"audio_base64"_s, u"@@@"_s},
            {u"audio_pending"_s, false}}
                                    << 200 << false;
        QTest::newRow("text only") << QJsonObject {{u"answer"_s, u"Yes."_s}} << 200 << false;
        // The service's own error text is not shown; the test expects translated messages instead.
        QTest::newRow("refused") << QJsonObject {{u"error"_s, u"Quota used up"_s}} << 429 << false;
    }
    void asksAndAnswers()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, status);
        QFETCH(bool, spoken);
        // The service is shared by the rows, so requests of earlier rows are cleared or the count
        // of one below would be wrong.
        fake.clearRequests();
        // The handler stays in the service after this function returns, so it captures copies and
        // not references to the locals.
        fake.setHandler("POST", u"/v1/mind/notebooks/n1/interactive-audio/ask"_s,
            [reply, status](const RecordedRequest &) { return FakeResponse::json(status, reply); });
        MindAudioOverviewPlayer player(audioOf("overview"), u"audio/wav"_s, {}, std::nullopt, u"n1"_s, u"art1"_s);
        player.show();
        player.togglePlayback();
        QTRY_VERIFY(player.playing());
        // Kept because opening the answer's clip makes FakeAudioClip::last point to that one.
        FakeAudioClip *overview = FakeAudioClip::last;
        overview->advance(42);

        player.joinButton()->click();
        // Opening the sheet pauses the overview, so it does not talk over the question.
        QVERIFY(!player.playing());
        QVERIFY(!overview->playing());
        QVERIFY(player.interactiveSheet()->isVisible());
        // The question field appears only after joining, which is a second step within the sheet.
        QVERIFY(!player.questionField()->isVisible());
        player.joinInteractive();
        player.questionField()->setText(u"  \n "_s);
        // Text of blanks and line ends only does not count as a question.
        QVERIFY(!player.askButton()->isEnabled());
        player.questionField()->setText(u"  Is it ready? "_s);
        QVERIFY(player.askButton()->isEnabled());
        player.askButton()->click();
        // This wait works only if the click marks the player as busy at once; otherwise it would
        // pass before the reply is in.
        QTRY_VERIFY(!player.askBusy());

        const QList<RecordedRequest> asked = fake.requests("POST", u"/v1/mind/notebooks/n1/interactive-audio/ask"_s);
        QCOMPARE(asked.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(asked.first().body).object();
        // The blanks around the question are removed before it is sent.
        QCOMPARE(body.value(u"question"_s).toString(), u"Is it ready?"_s);
        QCOMPARE(body.value(u"artifact_id"_s).toString(), u"art1"_s);
        if (status != 200) {
            QCOMPARE(player.askError(), std::optional(AppLanguageStore::shared().t(u"mind.error.busy")));
            // A refused question fills both: the error names the reason, and the reply tells that
            // asking failed.
            QCOMPARE(player.reply(), std::optional(AppLanguageStore::shared().t(u"mind.studio.interactiveAskFailed")));
        } else {
            QCOMPARE(player.reply(), std::optional(u"Yes."_s));
            // An answer without playable audio still shows its text and adds a note.
            QCOMPARE(player.replyNote().has_value(), !spoken);
            QCOMPARE(player.replyPlayer() != nullptr, spoken);
            if (spoken)
                QCOMPARE(static_cast<FakeAudioClip *>(player.replyPlayer())->bytes(), QByteArray("answer-audio"));
        }
        // Resume continues the overview where it paused.
        player.resumeFromInteractive();
        QVERIFY(player.playing());
        QVERIFY(overview->playing());
        QCOMPARE(overview->position(), 42.0);
        QVERIFY(!player.interactiveSheet()->isVisible());
    }

    void signedOutAskFails()
    {
        // With no token the question cannot be sent. The sheet is opened by direct calls here,
        // without first playing the overview.
        host.token.reset();
        MindAudioOverviewPlayer player(audioOf("overview"), u"audio/wav"_s, {}, std::nullopt, u"n1"_s, QString());
        player.openInteractive();
        player.joinInteractive();
        player.questionField()->setText(u"Why?"_s);
        player.askButton()->click();
        QTRY_VERIFY(player.askError().has_value());
        // The host is shared with later tests. The token is set again before the comparisons,
        // since a failed one would leave the function at once.
        host.token = u"tok"_s;
        QCOMPARE(*player.askError(), AppLanguageStore::shared().t(u"mind.studio.interactiveAskFailed"));
        // Unlike a refusal by the service, this failure leaves the reply unset.
        QVERIFY(!player.reply());
    }

    // The system player, from memory: a WAV loads and tells its length; bytes that are no audio
    // file are reported, not left silent.
    void systemPlayerReadsFromMemory()
    {
        QByteArray wav;
        // One second of silence: 8000 samples of two bytes each, 16000 bytes in all.
        const quint32 rate = 8000;
        const QByteArray samples(rate * 2, '\0');
        auto le32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
        auto le16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
        wav.append("RIFF");
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk
        // and 8 for the data header make 36, plus the samples.
        le32(36 + quint32(samples.size()));
        wav.append("WAVEfmt ");
        // The format chunk holds 16 bytes: PCM, one channel, 8000 samples and 16000 bytes a
        // second, 2 bytes per sample frame, 16 bits per sample.
        le32(16);
        le16(1);
        le16(1);
        le32(rate);
        le32(rate * 2);
        le16(2);
        le16(16);
        wav.append("data");
        le32(quint32(samples.size()));
        wav.append(samples);

        // Made directly and not through the factory, so the fake set in init() plays no part.
        QtAudioClipPlayer player;
        if (!player.open(wav))
            QSKIP(qPrintable(u"no media backend here: "_s + player.errorText()));
        QSignalSpy refused(&player, &AudioClipPlayer::failed);
        // A backend that cannot read from memory says so within the load time-out.
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0.9 || !refused.isEmpty(), 2 * QtAudioClipPlayer::kLoadTimeoutMs);
        if (!refused.isEmpty())
            QSKIP(qPrintable(u"this media backend does not read from memory: "_s + player.errorText()));
        // With the wait above, the length must lie between 0.9 and 1.1 seconds; backends may
        // differ slightly from the exact 1.
        QVERIFY(player.duration() < 1.1);

        QtAudioClipPlayer noise;
        QSignalSpy failed(&noise, &AudioClipPlayer::failed);
        // Opening accepts any bytes; that they are no audio shows only later, through the failed
        // signal, which must come exactly once.
        QVERIFY(noise.open(QByteArray(4096, 'x')));
        noise.play();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(!noise.errorText().isEmpty());
        QVERIFY(!noise.playing());
    }

    void pendingPreviewShowsTheFirstChapter()
    {
        MindClient::Artifact artifact;
        artifact.id = u"a1"_s;
        artifact.notebook_id = u"n1"_s;
        artifact.body_text = u"From the text"_s;
        // The widget is returned without a parent, so the test owns it. With no body there is no
        // audio, and the preview takes the player's place.
        std::unique_ptr<QWidget> none(MindAudioOverviewPlayer::forArtifact(artifact));
        QVERIFY(qobject_cast<MindAudioChapterPendingPreview *>(none.get()));
        artifact.body_json = MindClient::ArtifactBodyJSON {};
        artifact.body_json->audio_base64 = MindClient::Base64Audio("UklGRg==");
        std::unique_ptr<QWidget> audio(MindAudioOverviewPlayer::forArtifact(artifact));
        auto *player = qobject_cast<MindAudioOverviewPlayer *>(audio.get());
        QVERIFY(player);
        // The artifact has a notebook and an id, so the player can offer the interactive part.
        QVERIFY(player->joinButton());

        MindAudioChapterPendingPreview preview({chapter("late", 9), chapter("first", 1)}, u"Script"_s);
        // The earliest chapter is marked, not the first in the list: "first" starts at 1 and
        // "late" at 9.
        QCOMPARE(preview.chapterList()->activeChapterID(), std::optional(u"first"_s));
        // There is nothing to seek in yet, so the chapters can be read but not clicked.
        QVERIFY(!preview.chapterList()->isEnabled());
        QCOMPARE(preview.chapterList()->rows().first()->objectName(), u"mind-audio-chapter-first"_s);
        // With no chapters the list is not made at all, and the getter gives null.
        QVERIFY(!MindAudioChapterPendingPreview({}, std::nullopt).chapterList());
    }

private:
    // Both live as long as the test object and are shared by its slots, so a test that changes
    // them has to put them back or clear them at its start.
    FakeService fake;
    TestMindHost host;
};

MURMELA_TEST_MAIN(TestMindAudioPlayer)
#include "tst_mindaudioplayer.moc"
