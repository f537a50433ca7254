/*
 * Hands a QtTest object without test slots to the test main.
 */
#include <QtTest>

#include "support/TestMain.h"

class Testnotessummaryservice : public QObject
{
    Q_OBJECT
};

MURMELA_TEST_GUILESS_MAIN(Testnotessummaryservice)
#include "tst_notessummaryservice.moc"
