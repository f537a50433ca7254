/*
 * Checks how notebook highlights are created, edited, deleted, filtered and listed, with the
 * models talking to a local fake service through an installed test host. A typical test adds a
 * route, runs a model's task to its end, then compares the request that arrived, the signals sent
 * and the state left in the model. The fake and the host are shared members renewed before each
 * test and data row, so routes and request counts start afresh. The sheets report results by
 * signal, and the section takes such results through its own methods, which the tests call
 * directly.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/highlights/MindHighlights.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/HighlightJson.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Sets just the fields that the filter and the sheets look at here; a test that needs a note sets
// it afterwards.
MindClient::Highlight highlight(const QString &id, const std::optional<QString> &sourceID, const QString &color)
{
    MindClient::Highlight made;
    made.id = id;
    made.source_id = sourceID;
    made.color = color;
    return made;
}

// Keeps the order of the list, so comparing ids also checks the order in which highlights are
// shown.
QStringList ids(const QList<MindClient::Highlight> &highlights)
{
    QStringList list;
    for (const MindClient::Highlight &h : highlights)
        list.append(h.id);
    return list;
}

// QString(count, char) can repeat only a single UTF-16 unit. The grapheme rows need units made of
// several, such as a letter with its accent.
QString repeated(const QString &unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

} // namespace

class TestMindHighlights : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeService> m_fake;
    TestMindHost m_host;

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row. The host is
    // installed only once the fake has been restarted, because a failed QVERIFY returns early.
    void init()
    {
        QVERIFY(restartFake(m_fake, m_host));
        MindHost::install(&m_host);
    }

    // Runs after a failed test too, so the global host pointer is not left pointing at this
    // object's member.
    void cleanup() { MindHost::install(nullptr); }

    void selectionLineBreaksBecomeNewlines()
    {
        // Qt's text documents mark paragraph ends with U+2029 and soft line breaks with U+2028 in
        // selected text. Both have to become "\n" before the text is used as a quote.
        const QString selected
            = u"first"_s + QChar(QChar::ParagraphSeparator) + u"second"_s + QChar(QChar::LineSeparator) + u"third"_s;
        QCOMPARE(MindHighlights::plainSelection(selected), u"first\nsecond\nthird"_s);
    }

    void createBody_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QJsonObject>("body");
        // These values mirror what createBody passes to the model: kind and origin through the
        // constructor, the colour through setColor. Change them in both places.
        const QJsonObject base {
            {u"kind"_s, u"text_span"_s}, {u"color"_s, u"green"_s}, {u"created_from"_s, u"source_select"_s}};
        // Takes the object by value, so each row extends its own copy and base stays the same for
        // the next.
        auto with = [&](QJsonObject object, std::initializer_list<std::pair<QString, QJsonValue>> extra) {
            for (const auto &[key, value] : extra)
                object.insert(key, value);
            return object;
        };
        // A note of spaces only leaves the key out of the body altogether. The next row shows that
        // a note with any text keeps its outer spaces, unlike the quote, which is trimmed.
        QTest::newRow("trimmed quote, blank note left out")
            << u"  abc \n"_s << u"   "_s << true << with(base, {{u"quote"_s, u"abc"_s}, {u"source_id"_s, u"s1"_s}});
        QTest::newRow("note as typed") << u"abc"_s << u" x "_s << true
                                       << with(base,
                                              {{u"quote"_s, u"abc"_s}, {u"source_id"_s, u"s1"_s},
                                                  {u"note"_s, u" x "_s}});
        QTest::newRow("no source, no key") << u"abc"_s << QString() << false << with(base, {{u"quote"_s, u"abc"_s}});
        // The leading space fixes the order of steps: trimming comes before cutting. Cut first,
        // the space would take one of the 4,096 places and only 4,095 letters would be left.
        QTest::newRow("cut to 4096") << u" "_s + QString(5000, u'a') << QString() << false
                                     << with(base, {{u"quote"_s, QString(4096, u'a')}});
        // Letters with a combining accent count once: the cut falls after 4,096 of them.
        QTest::newRow("cut by graphemes") << repeated(u"e\u0301"_s, 4100) << QString() << false
                                          << with(base, {{u"quote"_s, repeated(u"e\u0301"_s, 4096)}});
        // Each waving hand with its skin tone is one grapheme but four UTF-16 units. The expected
        // quote therefore holds 16,384 units, and only the last of the 4,097 hands is dropped,
        // with none split.
        QTest::newRow("emoji kept whole") << repeated(u"\U0001F44B\U0001F3FD"_s, 4097) << QString() << false
                                          << with(base, {{u"quote"_s, repeated(u"\U0001F44B\U0001F3FD"_s, 4096)}});
    }

    void createBody()
    {
        QFETCH(QString, quote);
        QFETCH(QString, note);
        QFETCH(bool, withSource);
        QFETCH(QJsonObject, body);
        // The answer carries an id the model cannot know beforehand, so finding h9 in the signal
        // shows that the service's highlight is passed on, not one built from the typed values.
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(200, highlightJson(u"h9"_s, u"s1"_s, u"green"_s)));
        MindHighlightCreateModel sheet(u"n1"_s, withSource ? std::optional<QString>(u"s1"_s) : std::nullopt, quote,
            u"text_span"_s, u"source_select"_s);
        sheet.setNote(note);
        sheet.setColor(u"green"_s);
        QSignalSpy created(&sheet, &MindHighlightCreateModel::created);
        runTask(sheet.save());
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().first().value<MindClient::Highlight>().id, u"h9"_s);
        QVERIFY(!sheet.busy());
        const auto posts = m_fake->requests("POST", u"/v1/mind/notebooks/n1/highlights"_s);
        QCOMPARE(posts.size(), 1);
        // Compares the whole object, so an extra key, such as a null source_id, fails the row just
        // as a missing one does.
        QCOMPARE(posts.first().jsonBody(), body);
    }

    void createSheetStopsOrShowsTheError()
    {
        // Spaces, newlines and tabs alone do not make a quote. save() is still run, to show that
        // it checks this itself and does not rely on a disabled button.
        MindHighlightCreateModel blank(u"n1"_s, std::nullopt, u" \n\t"_s, u"manual"_s, u"manual"_s);
        QVERIFY(!blank.canSave());
        runTask(blank.save());

        m_host.token.reset();
        MindHighlightCreateModel signedOut(u"n1"_s, std::nullopt, u"abc"_s, u"manual"_s, u"manual"_s);
        runTask(signedOut.save());
        // Being signed out ends the save silently: no error text and, as the next check shows, no
        // request.
        QVERIFY(!signedOut.errorText());
        // Covers both saves above, the blank one and the signed-out one.
        QCOMPARE(m_fake->requests().size(), 0);

        m_host.token = u"tok"_s;
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(422, QJsonObject {{u"error"_s, u"quote too long"_s}}));
        MindHighlightCreateModel refused(u"n1"_s, std::nullopt, u"abc"_s, u"manual"_s, u"manual"_s);
        QSignalSpy created(&refused, &MindHighlightCreateModel::created);
        runTask(refused.save());
        // The user sees the translated text for a refused request, not the "quote too long" sent
        // by the service.
        QCOMPARE(refused.errorText(), std::optional<QString>(AppLanguageStore::shared().t(u"mind.error.refused")));
        // The sheet keeps its quote and is no longer busy, so the user can try again without
        // losing anything.
        QCOMPARE(refused.quote(), u"abc"_s);
        QVERIFY(!refused.busy());
        QCOMPARE(created.size(), 0);
    }

    void editSendsBothKeys_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("typedNote");
        QTest::addColumn<QJsonObject>("body");
        // An edit sends the note even when it is empty, since leaving the key out would not tell
        // the service to clear it. The creation body differs here and drops a blank note.
        QTest::newRow("cleared note sent empty")
            << u"/v1/"_s << u"pink"_s << QString() << QJsonObject {{u"note"_s, u""_s}, {u"color"_s, u"pink"_s}};
        // Colour names are matched with their case, so "Blue" is not "blue" and falls back to
        // yellow.
        QTest::newRow("colour outside the list sent as yellow")
            << u"/v1"_s << u"Blue"_s << u" kept "_s
            << QJsonObject {{u"note"_s, u" kept "_s}, {u"color"_s, u"yellow"_s}};
    }

    void editSendsBothKeys()
    {
        QFETCH(QString, base);
        QFETCH(QString, color);
        QFETCH(QString, typedNote);
        QFETCH(QJsonObject, body);
        // One row's base ends in a slash and the other's does not; the target checked below is the
        // same for both, with no doubled slash.
        m_host.base = m_fake->baseUrl(base).toString();
        m_fake->addRoute("PATCH", u"/v1/mind/highlights/h1"_s,
            FakeResponse::json(200, highlightJson(u"h1"_s, u"s1"_s, u"pink"_s, u"changed"_s)));
        MindClient::Highlight before = highlight(u"h1"_s, u"s1"_s, color);
        before.note = u"old"_s;
        MindHighlightEditModel sheet(before);
        QCOMPARE(sheet.note(), u"old"_s);
        // The colour is already mapped when the sheet opens, so what it shows is what it will
        // send.
        QCOMPARE(sheet.color(), MindHighlights::knownColor(color));
        sheet.setNote(typedNote);
        QSignalSpy saved(&sheet, &MindHighlightEditModel::saved);
        runTask(sheet.save());
        QCOMPARE(saved.size(), 1);
        // The old note was "old" and the typed one is empty or " kept "; "changed" can only come
        // from the service's answer.
        QCOMPARE(saved.first().first().value<MindClient::Highlight>().note, std::optional<QString>(u"changed"_s));
        const auto patches = m_fake->requests("PATCH", u"/v1/mind/highlights/h1"_s);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().target, QByteArray("/v1/mind/highlights/h1"));
        QCOMPARE(patches.first().header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(patches.first().header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(patches.first().jsonBody(), body);
    }

    void editEscapesTheIdAndReportsFailures()
    {
        // An id is one path segment: it cannot step to another address of the service.
        m_fake->addRoute("PATCH", u"/v1/mind/highlights/*"_s,
            FakeResponse::json(404, QJsonObject {{u"error"_s, u"no such highlight"_s}}));
        // Left unescaped, this id would lead to /v1/mind/notebooks/n1 with a query. Encoding "/",
        // "?" and "=" keeps it whole, and the two dots do no harm because no real slash follows
        // them.
        MindHighlightEditModel sheet(highlight(u"../notebooks/n1?x=1"_s, std::nullopt, u"blue"_s));
        QSignalSpy saved(&sheet, &MindHighlightEditModel::saved);
        runTask(sheet.save());
        QCOMPARE(m_fake->requests().size(), 1);
        QCOMPARE(m_fake->requests().first().target, QByteArray("/v1/mind/highlights/..%2Fnotebooks%2Fn1%3Fx%3D1"));
        QCOMPARE(sheet.errorText(), std::optional<QString>(AppLanguageStore::shared().t(u"mind.error.missing")));
        QCOMPARE(saved.size(), 0);
        QVERIFY(!sheet.busy());

        m_fake->addRoute("DELETE", u"/v1/mind/highlights/h1"_s, FakeResponse::json(500, QJsonObject {}));
        MindHighlightEditModel doomed(highlight(u"h1"_s, std::nullopt, u"blue"_s));
        QSignalSpy deleted(&doomed, &MindHighlightEditModel::deleted);
        runTask(doomed.remove());
        QCOMPARE(doomed.errorText(), std::optional<QString>(AppLanguageStore::shared().t(u"mind.error.service")));
        // A failed delete must not send the signal, or a listener would drop a highlight the
        // service still has.
        QCOMPARE(deleted.size(), 0);
        // Called by hand to restart the fake, which drops the 500 route and the requests so far.
        // The model and its spy live on, so the same sheet is shown to work on a second try.
        init();
        m_fake->addRoute("DELETE", u"/v1/mind/highlights/h1"_s, FakeResponse::json(200, QJsonObject {}));
        runTask(doomed.remove());
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().first().toString(), u"h1"_s);
    }

    void visibleList_data()
    {
        QTest::addColumn<std::optional<QString>>("sourceID");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("whole notebook") << std::optional<QString>() << QString()
                                        << QStringList {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        QTest::newRow("one source") << std::optional<QString>(u"s1"_s) << QString()
                                    << QStringList {u"a"_s, u"c"_s, u"e"_s};
        // An empty id filters nothing, exactly like no id.
        QTest::newRow("empty source id lists all")
            << std::optional<QString>(u""_s) << QString() << QStringList {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        // Only b and c match. Highlight d has "Blue" with a capital and is left out, because the
        // filter compares names exactly and does not use the fallback to yellow.
        QTest::newRow("blue exactly") << std::optional<QString>() << u"blue"_s << QStringList {u"b"_s, u"c"_s};
        QTest::newRow("source and colour") << std::optional<QString>(u"s1"_s) << u"blue"_s << QStringList {u"c"_s};
    }

    void visibleList()
    {
        QFETCH(std::optional<QString>, sourceID);
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        const QList<MindClient::Highlight> all {highlight(u"a"_s, u"s1"_s, u"yellow"_s),
            highlight(u"b"_s, std::nullopt, u"blue"_s), highlight(u"c"_s, u"s1"_s, u"blue"_s),
            highlight(u"d"_s, u"s2"_s, u"Blue"_s), highlight(u"e"_s, u"s1"_s, u"teal"_s)};
        QCOMPARE(ids(MindHighlights::filtered(all, sourceID, filter)), shown);
    }

    void sectionLoadsAndAppliesTheSheets()
    {
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(200,
                QJsonObject {{u"highlights"_s,
                    QJsonArray {highlightJson(u"h1"_s, u"s1"_s, u"blue"_s), highlightJson(u"h2"_s, u"s2"_s, u"pink"_s),
                        highlightJson(u"h3"_s, std::nullopt, u"blue"_s)}}}));
        MindHighlightsSectionModel section(u"n1"_s, u"s1"_s, u"Roadmap"_s);
        runTask(section.reload());
        QVERIFY(!section.busy());
        QCOMPARE(ids(section.highlights()), (QStringList {u"h1"_s, u"h2"_s, u"h3"_s}));
        // The section keeps all the notebook's highlights and narrows them to its source only for
        // display: h2 belongs to s2 and h3 has no source.
        QCOMPARE(ids(section.visible()), QStringList {u"h1"_s});

        section.created(highlight(u"h4"_s, u"s1"_s, u"green"_s));
        // A new highlight goes to the front of the list without another load.
        QCOMPARE(ids(section.visible()), (QStringList {u"h4"_s, u"h1"_s}));
        MindClient::Highlight edited = highlight(u"h1"_s, u"s1"_s, u"purple"_s);
        section.startEdit(edited);
        // Replaces the entry with the same id where it stands and closes the edit sheet. With h4
        // in front, h1 is at index 1, which the colour check below relies on.
        section.saved(edited);
        QVERIFY(!section.editing());
        QCOMPARE(section.visible().at(1).color, u"purple"_s);
        section.deleted(u"h4"_s);
        QCOMPARE(ids(section.highlights()), (QStringList {u"h1"_s, u"h2"_s, u"h3"_s}));

        // A failed load keeps what is listed.
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/highlights"_s, FakeResponse::json(500, QJsonObject {}));
        runTask(section.reload());
        QCOMPARE(section.highlights().size(), 3);
        QVERIFY(!section.busy());
    }

    void sectionCreatePaths_data()
    {
        QTest::addColumn<std::optional<QString>>("sourceID");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::newRow("source") << std::optional<QString>(u"s1"_s) << u"text_span"_s << u"source_select"_s;
        // An empty id still counts as a source here, though the list filter treats it as none.
        // Only a missing id makes the highlight "manual".
        QTest::newRow("empty source id") << std::optional<QString>(u""_s) << u"text_span"_s << u"source_select"_s;
        QTest::newRow("whole notebook") << std::optional<QString>() << u"manual"_s << u"manual"_s;
    }

    void sectionCreatePaths()
    {
        QFETCH(std::optional<QString>, sourceID);
        QFETCH(QString, kind);
        QFETCH(QString, from);
        MindHighlightsSectionModel section(u"n1"_s, sourceID, std::nullopt);
        section.startCreate();
        QVERIFY(section.showCreate());
        // Started from the section there is no selection to carry over, so the sheet opens with an
        // empty quote.
        QCOMPARE(section.createPrefill(), QString());
        QCOMPARE(section.createKind(), kind);
        QCOMPARE(section.createFrom(), from);
    }

    void readerOpensEvenWhenTheFetchFails()
    {
        m_fake->addRoute("GET", u"/v1/mind/sources/s1/body"_s, FakeResponse::json(500, QJsonObject {}));
        MindHighlightsSectionModel section(u"n1"_s, u"s1"_s, std::nullopt);
        runTask(section.openReader());
        // The reader opens with an empty body when the text cannot be fetched, so a failed request
        // does not leave the user's click without effect.
        QVERIFY(section.showReader());
        QCOMPARE(section.readerBody(), QString());

        // From the reader: trimmed, cut to 4,096 characters, the reader closes, the sheet opens.
        section.createFromReader(u"\n "_s + QString(5000, u'q'));
        QVERIFY(!section.showReader());
        QVERIFY(section.showCreate());
        // The newline and the space are trimmed before the cut, which leaves 4,096 of the 5,000
        // letters.
        QCOMPARE(section.createPrefill(), QString(4096, u'q'));
        QCOMPARE(section.createKind(), u"text_span"_s);
        QCOMPARE(section.createFrom(), u"source_select"_s);

        // Without an account the reader does not open.
        m_host.token.reset();
        MindHighlightsSectionModel signedOut(u"n1"_s, u"s1"_s, std::nullopt);
        runTask(signedOut.openReader());
        QVERIFY(!signedOut.showReader());
        // The one request is the failed fetch of the body. Neither moving the selection to the
        // sheet nor the signed-out attempt sent anything.
        QCOMPARE(m_fake->requests().size(), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindHighlights)
#include "tst_mindhighlights.moc"
