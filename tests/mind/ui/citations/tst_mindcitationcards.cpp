/*
 * Builds a citation card from made-up citations and checks its empty form, its heading and row
 * labels, and how clicks move the single open row.
 */
#include <QtTest>

#include <QToolButton>

#include "mind/ui/citations/MindCitationCardsView.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// The chunk also feeds the texts, so cited(3, "a") is labelled "[3] Source a" and reported by
// openID() as "a".
MindClient::Citation cited(qint64 index, const QString &chunk)
{
    return {index, chunk, u"s"_s, u"Source "_s + chunk, u"Excerpt of "_s + chunk};
}

} // namespace

class TestMindCitationCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsNothingWithoutCitations()
    {
        MindCitationCardsView card({}, u"Sources"_s);
        QVERIFY(card.rows().isEmpty());
        QCOMPARE(card.heading(), QString());
        // Either sign of taking no height passes: an empty size hint or a maximum of zero.
        QCOMPARE(card.sizeHint().height() <= 0 || card.maximumHeight() == 0, true);
    }

    void listsTheServiceNumbersAndOpensOneRowAtATime()
    {
        // The indexes have gaps, so labels numbered by position, 1 to 3, would fail.
        MindCitationCardsView card({cited(3, u"a"_s), cited(7, u"b"_s), cited(9, u"c"_s)}, u"Cited in this reply"_s);
        card.show();
        QCOMPARE(card.heading(), u"CITED IN THIS REPLY"_s);
        QStringList labels;
        for (const QToolButton *row : card.rows())
            labels.append(row->text());
        QCOMPARE(labels, (QStringList {u"[3] Source a"_s, u"[7] Source b"_s, u"[9] Source c"_s}));
        QCOMPARE(card.openID(), std::nullopt);
        card.rows().at(1)->click();
        QCOMPARE(card.openID(), std::optional<QString>(u"b"_s));
        // Row b is still open here, so this click must both open c and uncheck b.
        card.rows().at(2)->click();
        QCOMPARE(card.openID(), std::optional<QString>(u"c"_s));
        QVERIFY(!card.rows().at(1)->isChecked());
        // A second click on the open row closes it, leaving none open.
        card.rows().at(2)->click();
        QCOMPARE(card.openID(), std::nullopt);
    }
};

MURMELA_TEST_MAIN(TestMindCitationCards)
#include "tst_mindcitationcards.moc"
