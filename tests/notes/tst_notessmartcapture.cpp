/*
 * Runs a QtTest object that declares no test slots.
 */
#include <QtTest>

#include "support/TestMain.h"

class Testnotessmartcapture : public QObject
{
    Q_OBJECT
};

MURMELA_TEST_GUILESS_MAIN(Testnotessmartcapture)
#include "tst_notessmartcapture.moc"
