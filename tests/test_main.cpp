// The main of the executable that holds most tests: `tarvico_tests <name> [Qt Test options]`
// runs the test of <name>_test.cpp's file (its name without the extension) as that file's own
// executable would, with the options that follow.
#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, TestSupport::TestRun> &registry()
{
    static std::map<std::string, TestSupport::TestRun> tests;
    return tests;
}

} // namespace

bool TestSupport::registerTest(const char *sourceFile, TestRun run)
{
    std::string name(sourceFile);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return registry().emplace(std::move(name), run).second;
}

int main(int argc, char **argv)
{
    const auto test = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (test == registry().end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test options]\ntests:", argc ? argv[0] : "tarvico_tests");
        for (const auto &entry : registry())
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The test sees its options as its own executable would: the name is not one of them.
    std::memmove(argv + 1, argv + 2, sizeof(char *) * std::size_t(argc - 1)); // argv[argc] is null
    return test->second(argc - 1, argv);
}
