#pragma once

namespace murmela::test {

using TestClassRun = int (*)(int argc, char *argv[]);

// Adds a test class to its module's test program under the base name of its file (tst_x.cpp: tst_x).
struct TestClassRegistration
{
    TestClassRegistration(const char *file, TestClassRun run);
};

} // namespace murmela::test
