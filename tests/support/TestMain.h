#pragma once

#include <QtTest>

#include "support/TestClassRegistry.h"

// A module's test classes share one program, which runs the class named by its first argument
// (CTest passes it). Each class keeps the start QTEST_MAIN or QTEST_GUILESS_MAIN would give it:
// the same application object, the same source path; Qt's own set-up macros make both.
// Outside a test program (MURMELA_TEST_PROGRAM undefined) they are QtTest's macros.
#ifdef MURMELA_TEST_PROGRAM
#define MURMELA_TEST_CLASS(TestObject, ...)                                                                            \
    namespace {                                                                                                        \
    int runTestClass(int argc, char *argv[])                                                                           \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    const murmela::test::TestClassRegistration testClassRegistration(__FILE__, &runTestClass);                         \
    }
#define MURMELA_TEST_MAIN(TestObject) MURMELA_TEST_CLASS(TestObject, QTEST_MAIN_SETUP())
#define MURMELA_TEST_GUILESS_MAIN(TestObject) MURMELA_TEST_CLASS(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#else
#define MURMELA_TEST_MAIN(TestObject) QTEST_MAIN(TestObject)
#define MURMELA_TEST_GUILESS_MAIN(TestObject) QTEST_GUILESS_MAIN(TestObject)
#endif
