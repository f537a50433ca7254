/*
 * Starts a QtTest object without test slots of its own.
 */
#include <QtTest>

#include "support/TestMain.h"

class Testnotesstructureservice : public QObject
{
    Q_OBJECT
};

MURMELA_TEST_GUILESS_MAIN(Testnotesstructureservice)
#include "tst_notesstructureservice.moc"
