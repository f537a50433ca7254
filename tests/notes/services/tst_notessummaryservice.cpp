/*
 * Checks the short summary of a note, from making it to putting it at the top of the body.
 * heuristic() picks or cuts a summary from the text alone. summarize() asks the fake service of
 * the rig and returns the heuristic's result when there is no usable answer. prependSummary()
 * writes a summary behind a marker, and that marker keeps a second one from being added.
 */
#include <QtTest>

#include "notes/services/NotesSummaryService.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

#include "notes/NotesAssistTestSupport.h"

using namespace murmela;
using test::AssistRig;
using test::FakeResponse;
using test::runTask;

namespace {

const QString kSummaryEndpoint = AssistRig::path(NotesSummaryService::kPath);
// Converted once to a QString so that expected bodies can be put together with it.
const QString kMarker = QString::fromUtf16(NotesSummaryService::kMarker);

// Gives a text with no sentence end, so that only the length limit can shorten it.
QString letters(int count)
{
    return QString(count, u'a');
}

} // namespace

class TestNotesSummaryService : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistRig> m_rig;

private Q_SLOTS:
    void init() { m_rig = std::make_unique<AssistRig>(); }
    void cleanup() { m_rig.reset(); }

    void heuristic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");

        // The first sentence is long enough to stand alone, so the rest is dropped along with the
        // outer blanks.
        QTest::newRow("first long sentence")
            << u"  The meeting moved to Friday. Bring the slides. "_qs << u"The meeting moved to Friday."_qs;
        // "Short one." is too short for a summary, so the whole text is used as long as it fits.
        QTest::newRow("short sentence, text kept whole")
            << u"Short one. And a second part"_qs << u"Short one. And a second part"_qs;
        // The text has 11 + 200 = 211 characters, over the limit of 160. It is cut to 157, the 11
        // of "Short one. " and 146 letters, and the ellipsis makes 158.
        QTest::newRow("short sentence, long text cut")
            << u"Short one. "_qs + letters(200) << u"Short one. "_qs + letters(157 - 11) + QChar(0x2026);
        // "Hi." is passed over and the summary runs on to the question mark, but "Yes." is left
        // out although the whole text would fit.
        QTest::newRow("question mark across the first sentence")
            << u"Hi. Are we still on for lunch? Yes."_qs << u"Hi. Are we still on for lunch?"_qs;
        QTest::newRow("exactly 160") << letters(160) << letters(160);
        // One character over the limit already costs four: 157 remain, followed by the ellipsis.
        QTest::newRow("161") << letters(161) << letters(157) + QChar(0x2026);
        // Characters are what the user sees: an emoji with its modifier is one.
        QTest::newRow("counted in characters")
            << QString(160, u'x').replace(0, 1, u"👍🏽"_qs) << QString(160, u'x').replace(0, 1, u"👍🏽"_qs);
    }

    void heuristic()
    {
        QFETCH(QString, text);
        QFETCH(QString, summary);
        QCOMPARE(NotesSummaryService::heuristic(text), summary);
    }

    void serviceAnswerIsTakenEvenWhenBlank_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("summary");
        QTest::newRow("summary") << QByteArray(R"({"summary":"  A day out. \n"})") << u"A day out."_qs;
        // A blank summary is a valid answer. It gives an empty result and doesn't bring in the
        // heuristic, which would have returned text here.
        QTest::newRow("blank summary") << QByteArray(R"({"summary":"  \n"})") << QString();
    }

    void serviceAnswerIsTakenEvenWhenBlank()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, summary);
        m_rig->service.addRoute("POST", kSummaryEndpoint, FakeResponse::raw(200, body, "application/json"));
        QCOMPARE(runTask(NotesSummaryService::summarize(
                     u" We went to the lake and swam all day. \n"_qs, m_rig->apiBaseURL, m_rig->token, u"ru"_qs)),
            summary);
        const auto requests = m_rig->service.requests("POST", kSummaryEndpoint);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer token-1"));
        // Compares the whole object, so a further field in the request would fail the test. The
        // text arrives trimmed.
        QCOMPARE(requests[0].jsonBody(),
            (QJsonObject {{u"text"_qs, u"We went to the lake and swam all day."_qs}, {u"locale"_qs, u"ru"_qs}}));
    }

    void failuresFallBackToTheHeuristic_data()
    {
        test::AssistFailure::addColumns();

        const QByteArray valid = R"({"summary":"from the service"})";
        // The body could be read, so only the status can cause the fallback.
        QTest::newRow("refused") << u"token-1"_qs << true << 500 << valid << 0 << 1 << false;
        QTest::newRow("timed out") << u"token-1"_qs << true << 200 << valid << 3000 << 1 << true;
        // Well-formed JSON without "summary" is a failure, whereas a blank "summary" is taken as
        // it stands.
        QTest::newRow("no summary") << u"token-1"_qs << true << 200 << QByteArray(R"({"text":"x"})") << 0 << 1 << true;
        QTest::newRow("not JSON") << u"token-1"_qs << true << 200 << QByteArray("<html>") << 0 << 1 << true;
        QTest::newRow("no token") << QString() << true << 200 << valid << 0 << 0 << false;
        QTest::newRow("offline") << u"token-1"_qs << false << 200 << valid << 0 << 0 << false;
    }

    void failuresFallBackToTheHeuristic()
    {
        const test::AssistFailure failure(*m_rig, kSummaryEndpoint, NotesSummaryService::kLogPrefix);
        const QString text = u"The parcel arrives on Tuesday morning. Sign for it."_qs;
        // The prepared summary, "from the service", differs from anything the heuristic can draw
        // from this text, so the comparison tells the two sources apart.
        QCOMPARE(runTask(NotesSummaryService::summarize(text, m_rig->apiBaseURL, failure.token, u"en"_qs)),
            NotesSummaryService::heuristic(text));
        failure.verify(u"parcel"_qs);
    }

    void blankTextHasNoSummary()
    {
        QCOMPARE(
            runTask(NotesSummaryService::summarize(u" \n "_qs, m_rig->apiBaseURL, m_rig->token, u"en"_qs)), QString());
        QCOMPARE(m_rig->service.requests().size(), 0);
    }

    void prependSummaryOnce()
    {
        // Without a body the marker and the summary stand alone, with no blank lines after them.
        const NoteItem empty = m_rig->note(u"Title only"_qs);
        QVERIFY(NotesSummaryService::prependSummary(u"Gist"_qs, empty.id));
        QCOMPARE(m_rig->db->note(empty.id)->body, kMarker + u"Gist"_qs);

        const NoteItem note = m_rig->note(u"Trip"_qs, u"We went to the lake."_qs);
        // An empty summary is refused without leaving a marker; otherwise the next call would be
        // refused too.
        QVERIFY(!NotesSummaryService::prependSummary(QString(), note.id));
        QVERIFY(NotesSummaryService::prependSummary(u"Lake day"_qs, note.id));
        const QString once = kMarker + u"Lake day\n\nWe went to the lake."_qs;
        QCOMPARE(m_rig->db->note(note.id)->body, once);
        // The body already starts with the marker, so the call returns false and the first summary
        // stays.
        QVERIFY(!NotesSummaryService::prependSummary(u"Another"_qs, note.id));
        QCOMPARE(m_rig->db->note(note.id)->body, once);
        QCOMPARE(m_rig->db->note(note.id)->title, u"Trip"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSummaryService)
#include "tst_notessummaryservice.moc"
