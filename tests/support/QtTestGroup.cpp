// The main of a binary of several Qt Test classes (QtTestGroup.h): runs the
// class its first argument names, alone in this process, with the arguments
// after it, as that class's binary of its own would.
#include "QtTestGroup.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace sg::test {
namespace {

struct Entry {
    const char* name;
    QtTestRun run;
};

// Filled by the test files' static objects before main; read by main only.
std::vector<Entry>& classes()
{
    static std::vector<Entry> list;
    return list;
}

void listClasses(std::FILE* out)
{
    for (const Entry& entry : classes())
        std::fprintf(out, "  %s\n", entry.name);
}

} // namespace

QtTestClass::QtTestClass(const char* name, QtTestRun run)
{
    classes().push_back({name, run});
}

} // namespace sg::test

int main(int argc, char** argv)
{
    using sg::test::classes;
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s CLASS [Qt Test arguments]\nThe test classes of this binary:\n", argv[0]);
        sg::test::listClasses(stderr);
        return 2;
    }
    for (const auto& entry : classes()) {
        if (std::strcmp(entry.name, argv[1]) != 0)
            continue;
        // Qt Test sees this binary's path, then its own arguments.
        std::vector<char*> arguments{argv[0]};
        arguments.insert(arguments.end(), argv + 2, argv + argc);
        arguments.push_back(nullptr);
        return entry.run(argc - 1, arguments.data());
    }
    std::fprintf(stderr, "%s: no test class \"%s\" in this binary; its classes:\n", argv[0], argv[1]);
    sg::test::listClasses(stderr);
    return 2;
}
