/*
 * Tests the logic behind the mind renderers without a GUI: wrapping chips into rows, ordering
 * timeline events, storing flashcards as JSON and extracting action items from text. The first
 * three call functions directly and compare their results. The extraction tests run a coroutine
 * model against a fake HTTP service that is restarted before every test and reached through an
 * installed host object. By holding back replies and releasing them out of order, they also check
 * which answer wins.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "mind/MindHost.h"
#include "mind/renderers/MindActionItems.h"
#include "mind/renderers/MindFlashcards.h"
#include "mind/renderers/MindRendererLayouts.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The values are picked to strain the JSON: quotes, a line break and Cyrillic letters in the
// texts, a fraction that binary can't hold exactly, and milliseconds in the due time. Losing any
// of them would break the equality checks below.
MindFlashcard sampleCard()
{
    MindFlashcard card;
    card.id = QUuid::fromString(u"5d4c3b2a-1f0e-4d3c-9b8a-7f6e5d4c3b2a"_s);
    card.front = u"Capital of \"Portugal\"?"_s;
    card.back = u"Lisbon\nЛиссабон"_s;
    card.interval = 2.5;
    card.easeFactor = 2.36;
    card.repetitions = 3;
    card.dueAt = QDateTime(QDate(2027, 1, 4), QTime(9, 30, 0, 250), Qt::UTC);
    return card;
}

// Joins date and title, so that events with equal dates can still be told apart in a comparison.
QStringList dates(const QList<MindClient::TimelineEvent> &events)
{
    QStringList list;
    for (const auto &event : events)
        list.append(event.date + u':' + event.title);
    return list;
}

QJsonObject itemsReply(const QStringList &texts)
{
    QJsonArray items;
    for (const QString &text : texts)
        items.append(QJsonObject {{u"text"_s, text}});
    return {{u"items"_s, items}};
}

} // namespace

class TestMindRendererLogic : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeService> m_fake;
    TestMindHost m_host;

private Q_SLOTS:
    // Runs before every test function and every data row, so request counts start from nothing.
    // The host is installed last, once it has been set up with the fake service.
    void init()
    {
        QVERIFY(restartFake(m_fake, m_host, u"/v1"_s));
        MindHost::install(&m_host);
    }

    // Takes the shared host out again, so that it doesn't stay installed beyond the test that set
    // it.
    void cleanup() { MindHost::install(nullptr); }

    // Chips fill a row until the next one, with its gap, would pass the width. A row is as tall as
    // its tallest chip: in the last case rows of 20 and 10 with a gap of 6 give 36.
    void flowLayoutFigures()
    {
        const QList<QSize> chips(3, QSize(40, 10));
        // Two chips take 40 + 6 + 40 = 86 of 100, and a third would need 132, so it wraps. Two
        // rows of 10 and one gap of 6 make 26, and the second row starts at y = 16.
        QCOMPARE(MindFlowFigures::size(chips, 100, 6), QSize(100, 26));
        QCOMPARE(MindFlowFigures::place(chips, QRect(0, 0, 100, 26), 6), (QList<QPoint> {{0, 0}, {46, 0}, {0, 16}}));
        // Placed at an offset, the rows keep their left edge.
        QCOMPARE(MindFlowFigures::place(chips, QRect(10, 5, 100, 26), 6), (QList<QPoint> {{10, 5}, {56, 5}, {10, 21}}));
        // An open width: one chip per row, reported width 0.
        QCOMPARE(MindFlowFigures::size(chips, std::nullopt, 6), QSize(0, 42));
        // A chip wider than the row sits alone and is not shrunk.
        QCOMPARE(MindFlowFigures::place({QSize(150, 10), QSize(20, 12)}, QRect(0, 0, 100, 40), 6),
            (QList<QPoint> {{0, 0}, {0, 16}}));
        // Without chips the height is 0, with no gap added, but the given width is still reported.
        QCOMPARE(MindFlowFigures::size({}, 100, 6), QSize(100, 0));
        // Rows as tall as their tallest chip.
        QCOMPARE(MindFlowFigures::size({QSize(40, 10), QSize(40, 20), QSize(40, 10)}, 100, 6), QSize(100, 36));
    }

    void timelineOrder_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("sorted");
        // A date that is the beginning of another sorts first, so the plain year 2020 precedes
        // 2020-01.
        QTest::newRow("years, then a month") << QStringList {u"2020:a"_s, u"1999:b"_s, u"2020-01:c"_s}
                                             << QStringList {u"1999:b"_s, u"2020:a"_s, u"2020-01:c"_s};
        // Digits compare as numbers, so 9 comes before 10. Case is ignored; otherwise the
        // lower-case "step 2" would land behind the two capitalised ones.
        QTest::newRow("numbers by value") << QStringList {u"Step 10:a"_s, u"Step 9:b"_s, u"step 2:c"_s}
                                          << QStringList {u"step 2:c"_s, u"Step 9:b"_s, u"Step 10:a"_s};
        // The sort has to be stable: z stays ahead of a because both have 2021 and z was given
        // first.
        QTest::newRow("equal dates keep their order") << QStringList {u"2021:z"_s, u"2019:y"_s, u"2021:a"_s}
                                                      << QStringList {u"2019:y"_s, u"2021:z"_s, u"2021:a"_s};
        QTest::newRow("empty") << QStringList {} << QStringList {};
    }

    void timelineOrder()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, sorted);
        QList<MindClient::TimelineEvent> events;
        // Splits at the first colon: "2020-01:c" gives the date 2020-01 and the title c.
        for (const QString &entry : given)
            events.append({entry.section(u':', 0, 0), entry.section(u':', 1), QString()});
        // Kept to show that the ordering is returned as a new list and the list passed in stays as
        // it was.
        const QList<MindClient::TimelineEvent> before = events;
        QCOMPARE(dates(mindTimelineOrder(events)), sorted);
        QCOMPARE(dates(events), dates(before));
    }

    void flashcardRoundTrip()
    {
        const MindFlashcard card = sampleCard();
        const QByteArray json = card.toJson();
        // The id is written in capitals and without braces, although the sample was given in lower
        // case. Reading it back still gives an equal QUuid.
        QVERIFY(json.startsWith("{\"id\":\"5D4C3B2A-1F0E-4D3C-9B8A-7F6E5D4C3B2A\",\"front\":"));
        const QList<QByteArray> keyOrder {
            "\"id\"", "\"front\"", "\"back\"", "\"interval\"", "\"easeFactor\"", "\"repetitions\"", "\"dueAt\""};
        qsizetype at = 0;
        for (const QByteArray &key : keyOrder) {
            // Each search starts at the previous key's position, so a key in the wrong place isn't
            // found. indexOf() then returns -1, which is below at and fails the check.
            const qsizetype found = json.indexOf(key, at);
            QVERIFY2(found >= at, key.constData());
            at = found;
        }
        QCOMPARE(MindFlashcard::fromJson(json), std::optional<MindFlashcard>(card));

        MindFlashcard other = card;
        other.easeFactor = 2.5;
        QVERIFY(!(other == card));
    }

    void flashcardDecoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        // Undefined is not a value JSON can hold; here it tells the test to remove the key.
        QTest::newRow("without dueAt") << u"dueAt"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("repetitions as text") << u"repetitions"_s << QJsonValue(u"3"_s) << false;
        // JSON has a single number type, so 2.5 arrives as a valid number and has to be refused
        // for not being whole.
        QTest::newRow("repetitions not whole") << u"repetitions"_s << QJsonValue(2.5) << false;
        QTest::newRow("id not a uuid") << u"id"_s << QJsonValue(u"card-1"_s) << false;
        QTest::newRow("extra key ignored") << u"deck"_s << QJsonValue(u"n1"_s) << true;
    }

    void flashcardDecoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject object = QJsonDocument::fromJson(sampleCard().toJson()).object();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        // QJsonObject keeps its keys sorted, so the text decoded here is no longer in the order
        // toJson() wrote. The row that decodes thus also shows that key order doesn't matter on
        // reading.
        const auto card = MindFlashcard::fromJson(QJsonDocument(object).toJson());
        QCOMPARE(card.has_value(), decodes);
        // The optional may be dereferenced only in rows that decode; in the others it is empty.
        if (decodes)
            QCOMPARE(*card, sampleCard());
    }

    void flashcardDeckAnnouncesChanges()
    {
        MindFlashcardDeck deck(u"n1"_s);
        QSignalSpy changed(&deck, &MindFlashcardDeck::cardsChanged);
        deck.setCards({sampleCard()});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(deck.notebookID(), u"n1"_s);
        QCOMPARE(deck.cards().size(), 1);
    }

    // The column posts is both the number of requests expected and the number of items, as the
    // canned reply contains one item.
    void actionItemsNeedEightCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("posts");
        QTest::newRow("seven") << u"1234567"_s << 0;
        QTest::newRow("seven after trimming") << u"  1234567 \n"_s << 0;
        // Seven letters, each an e followed by a combining accent, take 14 UTF-16 units. Counting
        // QString::size() would let this text through.
        QTest::newRow("seven accented letters") << u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"_s << 0;
        // "call Ana" has exactly eight characters after trimming, the inner space included.
        QTest::newRow("eight") << u" call Ana \n"_s << 1;
    }

    void actionItemsNeedEightCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, posts);
        m_fake->addRoute("POST", u"/v1/mind/extract-actions"_s, FakeResponse::json(200, itemsReply({u"Call Ana"_s})));
        MindActionItemExtractorModel model(u"n1"_s);
        QSignalSpy changed(&model, &MindActionItemExtractorModel::itemsChanged);
        runTask(model.setText(text));
        // The change is announced once even when the text is too short and nothing is sent.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.items().size(), posts);
        const auto sent = m_fake->requests("POST", u"/v1/mind/extract-actions"_s);
        QCOMPARE(sent.size(), posts);
        if (posts)
            QCOMPARE(sent.first().jsonBody(),
                (QJsonObject {{u"text"_s, u"call Ana"_s}, {u"notebook_id"_s, u"n1"_s}, {u"persist"_s, true}}));
        // The same text again asks nothing more.
        runTask(model.setText(text));
        QCOMPARE(m_fake->count("POST", u"/v1/mind/extract-actions"_s), posts);
    }

    // Two requests overlap and the older one is answered last; its reply must neither replace the
    // items nor announce a change.
    void actionItemsOfAChangedTextWin()
    {
        // Echoes the text of the request as the only item, so the items show which request they
        // came from.
        m_fake->setHandler("POST", u"/v1/mind/extract-actions"_s, [](const RecordedRequest &request) {
            return FakeResponse::json(200, itemsReply({request.jsonBody().value(u"text"_s).toString()}));
        });
        MindActionItemExtractorModel model(u"n1"_s);
        QSignalSpy changed(&model, &MindActionItemExtractorModel::itemsChanged);
        m_fake->holdResponses();
        QCoro::Task<void> first = model.setText(u"the first answer"_s);
        // Waits until the first request has reached the service before the second starts. This
        // fixes their places among the held replies: first at 0, second at 1.
        QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 5000));
        QCoro::Task<void> second = model.setText(u"the second answer"_s);
        QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 2; }, 5000));
        // The second reply first, then the first one, which counts for nothing.
        m_fake->releaseHeldFrom(1);
        runTask(std::move(second));
        m_fake->releaseHeld();
        runTask(std::move(first));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.items().first().text, u"the second answer"_s);

        // A failure keeps the chips; no items key gives none.
        m_fake->setHandler("POST", u"/v1/mind/extract-actions"_s,
            [](const RecordedRequest &) { return FakeResponse::json(500, QJsonObject {}); });
        // extract() asks again for the text already set, whereas setText() with the same text
        // would send nothing.
        runTask(model.extract());
        QCOMPARE(model.items().size(), 1);
        m_fake->setHandler("POST", u"/v1/mind/extract-actions"_s,
            [](const RecordedRequest &) { return FakeResponse::json(200, QJsonObject {}); });
        runTask(model.extract());
        QVERIFY(model.items().isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindRendererLogic)
#include "tst_mindrendererlogic.moc"
