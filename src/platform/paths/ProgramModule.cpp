#include "ProgramModule.h"

#include "ProgramFolder.h"

#include <dlfcn.h>

namespace sg::paths {

void* symbolOfModule(const std::filesystem::path& relative, const char* symbol, std::string& error)
{
    const std::string path = besideThisProgram(relative).string();
    // Its own symbols stay its own (RTLD_LOCAL): a module may carry a copy
    // of code the program holds too.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        const char* why = dlerror();
        error = why ? why : path + ": cannot be loaded";
        return nullptr;
    }
    void* found = dlsym(module, symbol);
    if (!found) {
        error = path + " is not this program's module: it lacks " + symbol;
        return nullptr;
    }
    return found;
}

} // namespace sg::paths
