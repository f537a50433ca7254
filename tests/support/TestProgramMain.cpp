#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "support/TestClassRegistry.h"

namespace murmela::test {

namespace {

std::map<std::string, TestClassRun> &testClasses()
{
    static std::map<std::string, TestClassRun> classes;
    return classes;
}

std::string baseName(const char *file)
{
    std::string name(file);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

TestClassRegistration::TestClassRegistration(const char *file, TestClassRun run)
{
    testClasses().emplace(baseName(file), run);
}

} // namespace murmela::test

// <program> <tst_name> [QtTest options...]: runs one test class, as its own program would.
int main(int argc, char *argv[])
{
    const auto &classes = murmela::test::testClasses();
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &[name, run] : classes)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const auto found = argc > 1 ? classes.find(argv[1]) : classes.end();
    if (found == classes.end()) {
        std::fprintf(stderr, "usage: %s <test class> [QtTest options] | --list\n", argv[0]);
        return 2;
    }
    // The class sees the program's path and then its own options, as under its own main().
    argv[1] = argv[0];
    return found->second(argc - 1, argv + 1);
}
