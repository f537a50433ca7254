/*
 * Checks how drain kinds asked for one after another merge into a single one: the strongest wins
 * whatever the order, and taking it resets the request. Each row lists the kinds asked and what
 * the next take must return.
 */
#include <QtTest>

#include "base/DrainKind.h"
#include "support/TestMain.h"

using murmela::DrainKind;
using murmela::QueuedDrainKind;

Q_DECLARE_METATYPE(QList<DrainKind>)

class TestQueuedDrainKind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thePassTakesTheMostAskedAndLeavesALaunch_data()
    {
        QTest::addColumn<QList<DrainKind>>("asked");
        QTest::addColumn<DrainKind>("taken");
        QTest::newRow("none") << QList<DrainKind> {} << DrainKind::launch;
        QTest::newRow("a launch") << QList<DrainKind> {DrainKind::launch} << DrainKind::launch;
        // Together the rows rank launch below automatic and automatic below retry. Here the later,
        // weaker launch must not lower the automatic already asked for.
        QTest::newRow("an activation, then a launch")
            << QList<DrainKind> {DrainKind::automatic, DrainKind::launch} << DrainKind::automatic;
        QTest::newRow("a launch, then the retry")
            << QList<DrainKind> {DrainKind::launch, DrainKind::retry} << DrainKind::retry;
        QTest::newRow("the retry, then an activation")
            << QList<DrainKind> {DrainKind::retry, DrainKind::automatic} << DrainKind::retry;
    }

    // Drains asked for while one runs share its next pass: none of them sends less than it asked,
    // and what they asked does not outlast that pass.
    void thePassTakesTheMostAskedAndLeavesALaunch()
    {
        QFETCH(QList<DrainKind>, asked);
        QFETCH(DrainKind, taken);
        QueuedDrainKind queued;
        for (DrainKind kind : asked)
            queued.ask(kind);
        QCOMPARE(queued.take(), taken);
        // The second take falls back to launch, the same answer as when nothing was asked.
        QCOMPARE(queued.take(), DrainKind::launch);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestQueuedDrainKind)
#include "tst_queueddrainkind.moc"
