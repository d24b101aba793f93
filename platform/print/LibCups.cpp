/*
 * Opens libcups at run time and resolves its functions into one table, built on the first request
 * and kept until the process ends. Callers check a single pointer and may then call any member.
 */
#include "LibCups.h"

#include <bit>
#include <dlfcn.h>
#include <optional>

namespace {

// Function is deduced from the field, so the pointer gets the type declared in cups.h; bit_cast
// compiles only if that type is as large as dlsym's void*.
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
    // The chain stops at the first missing name, so the fields after it stay null.
    const bool complete =
        find(library, cups.cupsSetPasswordCB2, "cupsSetPasswordCB2") && find(library, cups.cupsServer, "cupsServer") &&
        find(library, cups.ippPort, "ippPort") && find(library, cups.cupsEncryption, "cupsEncryption") &&
        find(library, cups.httpConnect2, "httpConnect2") && find(library, cups.httpClose, "httpClose") &&
        find(library, cups.cupsGetNamedDest, "cupsGetNamedDest") &&
        find(library, cups.cupsFreeDests, "cupsFreeDests") && find(library, cups.cupsGetOption, "cupsGetOption") &&
        find(library, cups.cupsAddOption, "cupsAddOption") && find(library, cups.cupsFreeOptions, "cupsFreeOptions") &&
        find(library, cups.cupsCreateJob, "cupsCreateJob") &&
        find(library, cups.cupsStartDocument, "cupsStartDocument") &&
        find(library, cups.cupsWriteRequestData, "cupsWriteRequestData") &&
        find(library, cups.cupsGetResponse, "cupsGetResponse") &&
        find(library, cups.ippGetStatusCode, "ippGetStatusCode") && find(library, cups.ippDelete, "ippDelete") &&
        find(library, cups.cupsCancelJob2, "cupsCancelJob2") &&
        find(library, cups.cupsLastErrorString, "cupsLastErrorString");
    if (!complete) {
        return std::nullopt;
    }
    return cups;
}

} // namespace

const LibCups* loadLibCups()
{
    // Initialised once, even if threads race here. A failed load is kept too: later calls return
    // null without another dlopen.
    static const std::optional<LibCups> loaded = load();
    return loaded ? &*loaded : nullptr;
}
