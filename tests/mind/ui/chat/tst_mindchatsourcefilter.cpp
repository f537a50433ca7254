/*
 * Checks the source filter of the chat composer, first as a widget on its own and then inside a
 * MindView. On its own, each data row gives it source statuses and a scope and says what the chip
 * must show and whether it opens. In the window, a click on a menu checkbox has to travel to the
 * model's chatSourceScope and from there into the body of the next chat request, which the fake
 * service records. The language is set to English before the rows are built, so expected labels
 * and shown labels come from the same table of texts.
 */
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/chat/MindChatSourceFilterView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Ids count from 1 in the order of the statuses, so {ready, processing} gives s1 and s2. The
// scopes in the data rows name sources by these ids.
QList<MindClient::Source> filterSources(const QStringList &statuses)
{
    QList<MindClient::Source> list;
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        MindClient::Source source;
        source.id = u"s%1"_s.arg(i + 1);
        source.title = u"Source %1"_s.arg(i + 1);
        source.status = statuses.at(i);
        list.append(source);
    }
    return list;
}

QString filterText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Gives null when the menu has no row for the id or the row has no checkbox, so callers test the
// pointer first.
QCheckBox *filterToggle(MindChatSourceFilterView *filter, const QString &id)
{
    // The menu is not opened on screen. Sending aboutToShow by hand runs its handlers, and the row
    // is looked up as they leave it.
    Q_EMIT filter->menu()->aboutToShow();
    auto *row = filter->menu()->findChild<QWidget *>(u"mind-chat-source-filter-"_s + id);
    return row ? row->findChild<QCheckBox *>() : nullptr;
}

} // namespace

class TestMindChatSourceFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void theChipSaysWhatIsAsked_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<MindChatSourceScope>("scope");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("narrowed");
        QTest::addColumn<bool>("opens");
        const QStringList three {u"ready"_s, u"ready"_s, u"ready"_s};
        // A scope entry of false takes a source out, and a source without an entry stays in: three
        // ready less s2 makes 2.
        QTest::newRow("two of three") << three << MindChatSourceScope {{u"s2"_s, false}}
                                      << filterText(u"mind.chat.sourceFilterCount").replace(u"{count}"_s, u"2"_s)
                                      << true << true;
        QTest::newRow("all") << three << MindChatSourceScope {}
                             << filterText(u"mind.chat.sourceFilterAll").replace(u"{count}"_s, u"3"_s) << false << true;
        // With all three taken out the label still counts 3 and the chip is not narrowed, since an
        // empty choice sets no limit.
        QTest::newRow("none is all") << three
                                     << MindChatSourceScope {{u"s1"_s, false}, {u"s2"_s, false}, {u"s3"_s, false}}
                                     << filterText(u"mind.chat.sourceFilterAll").replace(u"{count}"_s, u"3"_s) << false
                                     << true;
        // The status is matched with its case: "Ready" is not "ready", so neither source counts
        // and the chip stays closed.
        QTest::newRow("none ready") << QStringList {u"processing"_s, u"Ready"_s} << MindChatSourceScope {}
                                    << filterText(u"mind.chat.sourceFilterEmpty") << false << false;
        // Only s1 and s3 are ready, and the scope takes s3 out, so the count is 1.
        QTest::newRow("a source still processing is not counted")
            << QStringList {u"ready"_s, u"processing"_s, u"ready"_s} << MindChatSourceScope {{u"s3"_s, false}}
            << filterText(u"mind.chat.sourceFilterCount").replace(u"{count}"_s, u"1"_s) << true << true;
    }

    void theChipSaysWhatIsAsked()
    {
        QFETCH(QStringList, statuses);
        QFETCH(MindChatSourceScope, scope);
        QFETCH(QString, label);
        QFETCH(bool, narrowed);
        QFETCH(bool, opens);
        MindChatSourceFilterView filter;
        filter.setSources(filterSources(statuses));
        filter.setScope(scope);
        QVERIFY(!filter.isHidden());
        QCOMPARE(filter.triggerLabel(), label);
        QVERIFY(filter.chip()->text().endsWith(label));
        QCOMPARE(filter.narrowed(), narrowed);
        QCOMPARE(filter.chip()->isEnabled(), opens);
        filter.setBusy(true);
        QVERIFY(!filter.chip()->isEnabled());
        // No sources at all hides the filter, while sources of which none is ready leave it in
        // view with a closed chip.
        filter.setSources({});
        QVERIFY(filter.isHidden());
    }

    // A question could never be limited to chosen sources: the chip's toggles reach the window,
    // the chosen ids go out with the question, and after Clear the question goes to all.
    void theChosenSourcesGoWithTheQuestion()
    {
        MindWindowFixture f;
        const QString chat = u"/v1/mind/notebooks/A/chat"_s;
        f.route(u"A"_s,
            {MindWindowFixture::source(u"A"_s, u"a1"_s), MindWindowFixture::source(u"A"_s, u"a2"_s),
                MindWindowFixture::source(u"A"_s, u"a3"_s),
                MindWindowFixture::source(u"A"_s, u"a4"_s, u"processing"_s)},
            {});
        // The test compares what the requests carry, so an error is answer enough.
        f.fake.addRoute("POST", chat, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        MindView view(f.openModel(u"A"_s).release());
        view.resize(1400, 900);
        view.show();
        MindChatSourceFilterView *filter = view.chatColumn()->composer()->sourceFilter();
        // The fourth source is still processing, so three are ready once the list has loaded. The
        // rows looked up below need that list.
        QTRY_COMPARE(filter->readySources().size(), 3);
        // A source still processing cannot be chosen and says why.
        QCheckBox *processing = filterToggle(filter, u"a4"_s);
        QVERIFY(processing && !processing->isEnabled());
        const QList<QLabel *> lines = processing->parentWidget()->findChildren<QLabel *>();
        QVERIFY(lines.size() == 1 && lines.first()->text() == filterText(u"mind.chat.sourceFilterProcessing"));
        QCheckBox *second = filterToggle(filter, u"a2"_s);
        QVERIFY(second && second->isChecked() && second->isEnabled());
        second->click();
        // The default of true stands for a missing entry, so the compare passes only when the
        // click stored a false for a2.
        QCOMPARE(view.model()->chatSourceScope().value(u"a2"_s, true), false);
        QVERIFY(filter->narrowed());

        view.model()->setChatInput(u"When is high water?"_s);
        runTask(view.model()->sendChat(u"A"_s));
        QCOMPARE(f.fake.count("POST", chat), 1);
        // a2 was switched off and a4 is not ready, which leaves a1 and a3 in the order of the
        // source list.
        QCOMPARE(f.fake.requests("POST", chat).constLast().jsonBody().value(u"source_ids"_s).toArray(),
            (QJsonArray {u"a1"_s, u"a3"_s}));

        // Clear leaves no source chosen, which asks all of them.
        filter->menu()->actions().at(1)->trigger();
        QVERIFY(!filter->narrowed());
        view.model()->setChatInput(u"And low water?"_s);
        runTask(view.model()->sendChat(u"A"_s));
        QCOMPARE(f.fake.count("POST", chat), 2);
        // Without a limit the field is absent, not an empty array and not a list of every id.
        QVERIFY(!f.fake.requests("POST", chat).constLast().jsonBody().contains(u"source_ids"_s));
    }
};

MURMELA_TEST_MAIN(TestMindChatSourceFilter)
#include "tst_mindchatsourcefilter.moc"
