/*
 * Runs a QtTest class that declares no test functions.
 */
#include <QtTest>

#include "support/TestMain.h"

class Testnotescapturestructuring : public QObject
{
    Q_OBJECT
};

MURMELA_TEST_GUILESS_MAIN(Testnotescapturestructuring)
#include "tst_notescapturestructuring.moc"
