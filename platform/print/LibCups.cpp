/*
 * Resolves the listed libcups functions at run time into one table of pointers, handed out whole
 * or not at all.
 */
#include "LibCups.h"

#include <bit>
#include <dlfcn.h>
#include <optional>

namespace {

template <class Function>
bool find(void* library, Function& function, const char* name)
{
    function = std::bit_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<LibCups> load()
{
    // Never closed: the process ends soon after its one job.
    void* library = dlopen(libCupsName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    LibCups cups{};
    bool complete = true;
// The lookup stands left of &&, so it still runs after an earlier name has failed.
#define TALLYREX_LIBCUPS_NEEDED(name) complete = find(library, cups.name, #name) && complete;
    TALLYREX_LIBCUPS_FUNCTIONS(TALLYREX_LIBCUPS_NEEDED)
#undef TALLYREX_LIBCUPS_NEEDED
    if (!complete) {
        return std::nullopt;
    }
    return cups;
}

} // namespace

const LibCups* loadLibCups()
{
    // Runs load() on the first call only; a failure is kept too, so later calls do not try again.
    static const std::optional<LibCups> loaded = load();
    return loaded ? &*loaded : nullptr;
}
