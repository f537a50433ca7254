#pragma once

#include <QtTest>

#include <cstdio>

#include "base/BusSignalFailures.h"
#include "support/TestClassRegistry.h"

namespace murmela::test {

// QTest::qExec adds QT_QTESTLIB_RUNNING to the environment. Adding a variable may move the
// environment's array, and a thread the test object already started (an accessibility worker
// opening its X display reads DISPLAY) can read the freed one: set before any test object exists,
// qExec only replaces its value.
inline void settleTestEnvironment()
{
    qputenv("QT_QTESTLIB_RUNNING", "1");
}

// A D-Bus signal that did not connect is never heard: the program fails, whatever its cases said.
inline int withBusSignalsChecked(int status)
{
    if (const int failures = BusSignalFailures::count()) {
        std::fprintf(stderr, "FAIL: %d D-Bus signal connect(s) did not connect (see the warnings above)\n", failures);
        return status == 0 ? 1 : status;
    }
    return status;
}

} // namespace murmela::test

// A module's test classes share one program, which runs the class named by its first argument
// (CTest passes it). Each class keeps the start QTEST_MAIN or QTEST_GUILESS_MAIN would give it:
// the same application object, the same source path; Qt's own set-up macros make both.
// Outside a test program (MURMELA_TEST_PROGRAM undefined) they are QtTest's macros.
// A program may compile several classes' files as one translation unit (a unity batch): each
// class's runner gets a namespace of its own, numbered by __COUNTER__, so their names never meet.
#ifdef MURMELA_TEST_PROGRAM
#define MURMELA_TEST_JOIN_(a, b) a##b
#define MURMELA_TEST_JOIN(a, b) MURMELA_TEST_JOIN_(a, b)
#define MURMELA_TEST_CLASS(TestObject, ...)                                                                            \
    MURMELA_TEST_CLASS_IN(MURMELA_TEST_JOIN(testClass, __COUNTER__), TestObject, __VA_ARGS__)
#define MURMELA_TEST_CLASS_IN(Space, TestObject, ...)                                                                  \
    namespace {                                                                                                        \
    namespace Space {                                                                                                  \
    int runTestClass(int argc, char *argv[])                                                                           \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        murmela::test::settleTestEnvironment();                                                                        \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return murmela::test::withBusSignalsChecked(QTest::qExec(&tc, argc, argv));                                    \
    }                                                                                                                  \
    const murmela::test::TestClassRegistration testClassRegistration(__FILE__, &runTestClass);                         \
    }                                                                                                                  \
    }
#define MURMELA_TEST_MAIN(TestObject) MURMELA_TEST_CLASS(TestObject, QTEST_MAIN_SETUP())
#define MURMELA_TEST_GUILESS_MAIN(TestObject) MURMELA_TEST_CLASS(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#else
#define MURMELA_TEST_MAIN(TestObject) QTEST_MAIN(TestObject)
#define MURMELA_TEST_GUILESS_MAIN(TestObject) QTEST_GUILESS_MAIN(TestObject)
#endif
